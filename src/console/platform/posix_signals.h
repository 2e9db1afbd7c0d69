#pragma once
// The POSIX terminal's signals and job control: the handlers that give the
// terminal back at every end and around a stop and take it again after one,
// the one path at a time that changes it, and the notices (a resize, a
// repaint after a stop) that reach the reader. Every handler is
// async-signal-safe. What is in force is in posix_terminal_state.h.

#include <signal.h>

namespace nthroots::posix {

/// Every signal but those raised by a fault of the calling thread: what a
/// thread may hold back and leave to the others.
sigset_t AsyncSignals();

/// Handlers for every signal whose default action ends the program, for the
/// stop, the continue and the resize, unless the signal is ignored; a
/// terminate handler, and once an atexit restore. Each installed only once.
void InstallHandlers();
/// The handlers as they were before InstallHandlers.
void RemoveHandlers();

/// Opens the pipe that wakes the reader with every repaint notice: its read
/// end, or -1 (then no wake-up, only the flag).
int OpenWakePipe();
void CloseWakePipe();

/// One path at a time changes the terminal: the normal start and exit, or a
/// handler on any thread. A guard made while another thread is at work
/// waits for it (for a while at most); one made in a handler that
/// interrupted its own thread's work goes on at once.
class ChangeGuard {
 public:
  ChangeGuard();
  ~ChangeGuard();
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;

 private:
  bool owner_ = false;
};

/// The normal path holds the asynchronous signals back while it changes the
/// terminal, so no handler of this thread finds the work half done; they
/// come in once it is complete. Not the stops of a background process
/// (SIGTTOU, SIGTTIN: the kernel must be able to stop us rather than let us
/// change a terminal that is not ours), nor the fault signals.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

/// Waits, stopped, while another process group has the terminal, as the
/// kernel stops a background job that touches it (SIGTTOU).
void StopWhileInBackground();

/// The last change: the terminal as found, and nothing more to restore.
/// Idempotent and async-signal-safe.
void FinalRestore();

}  // namespace nthroots::posix
