#include "console/platform/standard_output.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "console/platform/windows_console.h"
#endif

namespace nthroots {

StandardOutput::StandardOutput() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);  // a reader that has gone: EPIPE
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);  // past the file-size limit: EFBIG
#endif
}

TerminalIo::ReadStatus StandardOutput::Read(std::uint8_t*, std::size_t, std::size_t* count, int) {
  *count = 0;
  return ReadStatus::kEnd;
}

bool StandardOutput::Write(const char* data, std::size_t length) {
  if (write_error_ != 0) return false;
  errno = 0;
  const bool written = std::fwrite(data, 1, length, stdout) == length && std::fflush(stdout) == 0;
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
