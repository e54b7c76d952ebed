#pragma once

// How the Windows console form ends the run from outside the game's flow:
// a control event (Ctrl+C, Ctrl+Break, a closed window, a logoff, a
// shutdown) on the handler's own thread, or Ctrl+C read as a key. Kept
// apart from the console so that a test can follow the steps in order.

// The console's lock is waited for in slices, at most this many: the
// game's thread holds it across a write, which a console paused by a
// selection or being torn down may block without end, while Windows ends
// a closing console's programs after five seconds.
inline constexpr int lock_tries = 50;
inline constexpr int lock_slice_milliseconds = 20;
static_assert(lock_tries * lock_slice_milliseconds <= 1000,
              "the console given back well within five seconds");

// `console` offers try_lock() (true once the lock is taken; the lock is
// then kept, so that nothing the game draws afterwards reaches the shell's
// screen), wait_a_slice(), give_back() and end_process(). The console is
// given back even when the lock is not had in time: the run ends either
// way. The process is ended outright, never left to the default handler:
// its ExitProcess runs the C runtime's clean-up from the handler's thread,
// which could wait for a lock the game's thread holds while it reads.
template <typename Console> void end_from_outside(Console& console) {
  for (int tries = 1; !console.try_lock() && tries < lock_tries; ++tries) {
    console.wait_a_slice();
  }
  console.give_back();
  console.end_process();
}
