// The terminal's modes as the game makes them from the mode found, and
// taking the terminal again after a stop. Nothing here runs in a handler.
#include "terminal.h"

#include "locale_characters.h"
#include "signals.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

// A control character as the terminal was found to have it, or -1.
int editing_key(cc_t key) { return key == _POSIX_VDISABLE ? -1 : key; }

} // namespace

termios key_mode_from(const termios& found, key_mode_choices choices) {
  // Keys are taken unechoed as they come, even while a screen is drawn;
  // signals stay on so that Ctrl+C and Ctrl+Z work as usual, unless the
  // game reads them itself.
  termios mode = found;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  if (choices.signals_read) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  } else {
    mode.c_lflag |= ISIG;
  }
  mode.c_cc[VMIN] = choices.reads_wait ? 1 : 0;
  mode.c_cc[VTIME] = 0;
  if (choices.suspend_read) {
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  // The screens' line ends start their lines at the left, whatever was found.
  mode.c_oflag |= OPOST | ONLCR;
  return mode;
}

int suspend_key_from(const termios& found) { return editing_key(found.c_cc[VSUSP]); }

line_editing_keys editing_keys_from(const termios& found) {
  const locale_characters characters = characters_in_locale();
  return {.erase = editing_key(found.c_cc[VERASE]),
          .kill = editing_key(found.c_cc[VKILL]),
          .word_erase = editing_key(found.c_cc[VWERASE]),
          .end_of_file = editing_key(found.c_cc[VEOF]),
          .utf8 = characters.utf8,
          .columns = characters.columns};
}

// A stop can be undone unless the game's process group is orphaned: no
// member has its parent in another group of the same session, so nothing
// is there to continue it (and the kernel discards the stop). The game sees
// cheaply only its own parent, and decides from it:
// - in another group of the same session, it is the shell that started the
//   game as a job: not orphaned;
// - in the game's own group (a wrapper script, `sh -c`, a subshell), the
//   group is a shell's job unless it is the session's own group: a group
//   apart is made for a job by the shell whose child the wrapper is, while
//   the session's group (tmux's `sh -c 'game; echo'`, a terminal's command)
//   has nothing above it in the session;
// - in another session (the game leads its own, as under
//   `tmux new-session game` or setsid): orphaned.
bool group_can_be_resumed(pid_t parent) {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  if (getpgid(parent) == group) {
    return group != session;
  }
  return getsid(parent) == session;
}

void take_mode_as_found(const console_mode& mode, handler_shared& shared, terminal_keys& keys,
                        const termios& found) {
  shared.found_mode = found;
  const bool signals_read = mode.game_reads_signal_keys;
  // As where the terminal sends the signals, the keys work even where the
  // mode found had them off (stty -isig).
  keys.suspend_key = keys.reads_suspend_key && !signals_read ? suspend_key_from(found) : -1;
  keys.interrupt_key = signals_read ? editing_key(found.c_cc[VINTR]) : -1;
  keys.quit_key = signals_read ? editing_key(found.c_cc[VQUIT]) : -1;
  shared.key_mode = key_mode_from(found, {.reads_wait = keys.key_fd != STDIN_FILENO,
                                          .suspend_read = keys.suspend_key >= 0,
                                          .signals_read = signals_read});
  keys.editing = editing_keys_from(found);
}

// Back in front, the mode on the terminal is the user's: the shell's, or
// one set while the game was away (`stty erase ^X`). The game's own still
// there means nothing changed (a continue without a stop). The handlers
// read the modes, so every signal waits while they change, but those that
// stop a game that has lost the front meanwhile: it must not set a mode.
bool take_terminal_again(const console_mode& mode, handler_shared& shared, terminal_keys& keys) {
  if (shared.gone != 0 || !in_foreground()) {
    return false;
  }
  sigset_t held;
  sigset_t before;
  sigfillset(&held);
  sigdelset(&held, SIGTTOU);
  sigdelset(&held, SIGTTIN);
  (void)sigprocmask(SIG_BLOCK, &held, &before);
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) == 0 && !is_key_mode(shared, now)) {
    take_mode_as_found(mode, shared, keys, now);
  }
  const bool taken = set_terminal_mode(shared.key_mode);
  // In front, only a terminal that hung up refuses it.
  const bool hung_up = !taken && errno == EIO;
  if (taken) {
    shared.owned = 1;
  } else if (hung_up) {
    shared.gone = 1;
  }
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
  return taken;
}
