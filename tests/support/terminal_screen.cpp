/*
 * Replays output bytes onto a grid of cells, so that a test can ask what the screen would show.
 * show takes the bytes apart: controls and escape sequences move the cursor or erase, while
 * characters go through put, which wraps and fills cells. Rows are created on demand and keep
 * their index when they scroll off, with top marking where the visible part begins. The first
 * fault stops the replay, and text_from reads the grid back.
 */
#include "support/terminal_screen.h"

#include <cstddef>

namespace {

// Written apart from the game's own decoding on purpose: a fault there must
// not be copied into the model that judges it.
int continuations(unsigned char lead) {
  // 0xc0 and 0xc1 could only start overlong forms, so they count as no lead byte, like a stray
  // continuation byte.
  if (lead >= 0xc2 && lead <= 0xdf) {
    return 1;
  }
  if (lead >= 0xe0 && lead <= 0xef) {
    return 2;
  }
  return lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;
}

char32_t code_point(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    return lead;
  }
  // The mask drops the lead byte's length bits: for the three bytes e2 98 bb it is 0x0f, leaving
  // 2, and the loop then makes 0x98 and 0x263b.
  char32_t value = lead & (0x7fU >> character.size());
  for (std::size_t at = 1; at < character.size(); ++at) {
    value = (value << 6U) | (static_cast<unsigned char>(character[at]) & 0x3fU);
  }
  return value;
}

std::string& cell(terminal_screen& screen, int row, int column) {
  // Rows and cells grow to reach the place asked for. New cells are empty strings, not blanks,
  // which is how text_from leaves out what was never written.
  while (static_cast<int>(screen.rows.size()) <= row) {
    screen.rows.emplace_back();
  }
  auto& cells = screen.rows[static_cast<std::size_t>(row)];
  if (static_cast<int>(cells.size()) <= column) {
    cells.resize(static_cast<std::size_t>(column) + 1);
  }
  return cells[static_cast<std::size_t>(column)];
}

// A wide character's second cell, which shows nothing of its own.
const std::string covered = std::string(1, '\0');

void next_row(terminal_screen& screen) {
  ++screen.row;
  screen.column = 0;
  (void)cell(screen, screen.row, 0);
  // A row that scrolls off is emptied but not removed, so row numbers a test holds stay valid.
  // With height 2, moving to row 2 clears row 0 and sets top to 1.
  while (screen.height > 0 && screen.row - screen.top >= screen.height) {
    screen.rows[static_cast<std::size_t>(screen.top)].clear();
    ++screen.top;
  }
}

void put(terminal_screen& screen, std::string_view character) {
  const int cells = screen.columns == nullptr ? 1 : screen.columns(code_point(character));
  if (cells < 0) {
    screen.fault = "a character the terminal does not show reached it";
    return;
  }
  if (cells == 0) {
    if (screen.column == 0) {
      screen.fault = "a mark with nothing before it on its row";
      return;
    }
    // A mark joins the character before it; after a wide one the step back passes the covered cell
    // to reach the cell that holds the text.
    int before = screen.column - 1;
    while (before > 0 && cell(screen, screen.row, before) == covered) {
      --before;
    }
    cell(screen, screen.row, before) += character;
    return;
  }
  // At width 80 a one-cell character in column 79 leaves the cursor at 80 and the wrap waits for
  // the next one. A two-cell character at column 79 wraps first and leaves that cell unwritten.
  if (screen.column + cells > screen.width) {
    next_row(screen);
  }
  cell(screen, screen.row, screen.column) = std::string(character);
  for (int more = 1; more < cells; ++more) {
    cell(screen, screen.row, screen.column + more) = covered;
  }
  screen.column += cells;
}

void erase_row_from(terminal_screen& screen, int row, int column) {
  auto& cells = screen.rows[static_cast<std::size_t>(row)];
  if (static_cast<int>(cells.size()) > column) {
    cells.resize(static_cast<std::size_t>(column));
  }
}

// A CSI sequence's parameter and final byte; false where it is none the
// echo uses.
bool control_sequence(terminal_screen& screen, std::string_view bytes, std::size_t& at) {
  std::string parameter;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
    parameter += bytes[at++];
  }
  if (at >= bytes.size()) {
    return false;
  }
  const char final_byte = bytes[at++];
  // A missing parameter counts as 1, and cutting it to six digits keeps std::stoi within range.
  const int count = parameter.empty() ? 1 : std::stoi(parameter.substr(0, 6));
  if (final_byte == 'G' && count >= 1) {
    screen.column = count > screen.width ? screen.width - 1 : count - 1;
  } else if (final_byte == 'A' && count >= 1) {
    screen.row = count > screen.row - screen.top ? screen.top : screen.row - count;
    // Moving up gives up a wrap still to come: the cursor goes back onto the last column.
    screen.column = screen.column >= screen.width ? screen.width - 1 : screen.column;
  } else if (final_byte == 'K' && parameter.empty()) {
    erase_row_from(screen, screen.row, screen.column);
  } else if (final_byte == 'J' && (parameter.empty() || parameter == "2")) {
    // Without a parameter, J erases from the cursor to the end, and the loop below has no rows to
    // visit. With 2 it empties every visible row and leaves the cursor where it is.
    const int from = parameter.empty() ? screen.row : screen.top;
    erase_row_from(screen, screen.row, parameter.empty() ? screen.column : 0);
    screen.rows.resize(static_cast<std::size_t>(screen.row) + 1);
    for (int row = from; row < screen.row; ++row) {
      erase_row_from(screen, row, 0);
    }
  } else if (final_byte == 'H' && parameter.empty()) {
    screen.row = screen.top;
    screen.column = 0;
  } else {
    return false;
  }
  return true;
}

} // namespace

// No partial state is kept between calls, so a character or escape sequence must arrive whole in
// one call; one cut at the end of the bytes is a fault.
void show(terminal_screen& screen, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size() && screen.fault.empty();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\b') {
      if (screen.column >= screen.width) {
        screen.fault = "a backspace at the right margin";
      } else if (screen.column > 0) {
        --screen.column;
      }
      ++at;
    } else if (byte == '\r') {
      screen.column = 0;
      ++at;
    } else if (byte == '\n') {
      next_row(screen);
      ++at;
    } else if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      at += 2;
      if (!control_sequence(screen, bytes, at)) {
        screen.fault = "an escape sequence the echo does not use";
      }
    } else if (byte < 0x20 || byte == 0x7f) {
      screen.fault = "a control byte reached the screen";
    } else {
      std::size_t size = 1;
      if (screen.utf8 && byte >= 0x80) {
        size += static_cast<std::size_t>(continuations(byte));
        if (size == 1 || at + size > bytes.size()) {
          screen.fault = "a byte that is no UTF-8 character reached the screen";
          return;
        }
      }
      put(screen, bytes.substr(at, size));
      at += size;
    }
  }
}

std::string text_from(const terminal_screen& screen, int row, int column) {
  std::string text;
  for (auto at = static_cast<std::size_t>(row); at < screen.rows.size(); ++at) {
    const auto& cells = screen.rows[at];
    // The starting column applies to the first row only; later rows are read from their first
    // cell.
    for (auto place = at == static_cast<std::size_t>(row) ? static_cast<std::size_t>(column) : 0;
         place < cells.size(); ++place) {
      text += cells[place] == covered ? std::string{} : cells[place];
    }
  }
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string{} : text.substr(0, last + 1);
}
