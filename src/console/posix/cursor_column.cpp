#include "cursor_column.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// A terminal answers at once, a remote one within a round trip; one that
// does not know the question never answers, and then the wait is short.
constexpr long long report_wait_ms = 300;

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The column of the first report in `arrived`, which is taken out of it;
// -1 where none is there whole.
int take_report(std::string& arrived) {
  for (std::size_t at = arrived.find("\x1b["); at != std::string::npos; at = arrived.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < arrived.size() && is_digit(arrived[end])) {
      ++end;
    }
    if (end == at + 2 || end >= arrived.size() || arrived[end] != ';') {
      continue;
    }
    const std::size_t column_at = ++end;
    int column = 0;
    while (end < arrived.size() && is_digit(arrived[end]) && column < 10000) {
      column = column * 10 + (arrived[end] - '0');
      ++end;
    }
    if (end == column_at || end >= arrived.size() || arrived[end] != 'R') {
      continue;
    }
    arrived.erase(at, end + 1 - at);
    return column - 1;
  }
  return -1;
}

} // namespace

int ask_cursor_column(handler_shared& terminal, const terminal_keys& keys, input_block& block) {
  constexpr std::string_view question = "\x1b[6n";
  if (keys.echo_fd < 0 || write(keys.echo_fd, question.data(), question.size()) != ssize_t{question.size()}) {
    return -1;
  }
  const long long deadline_ms = now_ms() + report_wait_ms;
  std::string arrived;
  int column = -1;
  input_block arriving;
  while (column < 0 &&
         wait_for_terminal(terminal, keys.key_fd, arriving, deadline_ms, false) == input_event::bytes) {
    arrived += arriving.rest();
    arriving.next = arriving.bytes.size();
    column = take_report(arrived);
  }
  block.bytes = std::string(block.rest()) + arrived;
  block.next = 0;
  return column;
}
