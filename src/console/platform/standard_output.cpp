#include "console/platform/standard_output.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "console/platform/windows_console.h"
#endif

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>

#include "console/platform/posix_pipe.h"
#endif

// Straight to the file on POSIX: through stdio, each block would be cut at
// its buffer's size into two writes.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define NTHROOTS_DIRECT_STANDARD_OUTPUT 1
#include "console/platform/posix_signal_safe_io.h"
#endif

namespace nthroots {

#if !defined(_WIN32)
namespace {

// Our own write to a reader that has gone, or past the file-size limit,
// raises SIGPIPE or SIGXFSZ from this process: that write fails with EPIPE
// or EFBIG, and the caller reports it. Sent by another process, either
// signal ends the program by its default action, as in the dialogue.
void OnOutputSignal(int signal_number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  const int saved_errno = errno;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Held back while the handler runs: it ends the program as it returns.
  raise(signal_number);
  errno = saved_errno;
}

// Unless whoever started us ignores the signal: then it stays ignored.
void CatchOutputSignal(int signal_number) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = OnOutputSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace
#endif

StandardOutput::StandardOutput() {
#if !defined(_WIN32)
  CatchOutputSignal(SIGPIPE);
  CatchOutputSignal(SIGXFSZ);
  WidenOutputPipe(STDOUT_FILENO);
#endif
}

TerminalIo::ReadStatus StandardOutput::Read(std::uint8_t*, std::size_t, std::size_t* count, int) {
  *count = 0;
  return ReadStatus::kEnd;
}

bool StandardOutput::Write(const char* data, std::size_t length) {
  if (write_error_ != 0) return false;
  errno = 0;
#ifdef NTHROOTS_DIRECT_STANDARD_OUTPUT
  // Whatever went through stdio first stays first.
  const bool written = std::fflush(stdout) == 0 && posix::WriteFully(posix::kOut, data, length);
#else
  const bool written = std::fwrite(data, 1, length, stdout) == length && std::fflush(stdout) == 0;
#endif
  if (written) return true;
  write_error_ = errno != 0 ? errno : EIO;
#ifdef _WIN32
  // The C runtime reports a pipe whose reader has gone as EINVAL; the
  // system's own error says which it was.
  if (IsReaderGoneError(static_cast<unsigned long>(_doserrno))) write_error_ = EPIPE;
#endif
  return false;
}

std::uint64_t StandardOutput::NowMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace nthroots
