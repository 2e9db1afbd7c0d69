/*
 * Repeats system calls that a signal interrupts, so callers see only a final result; waiting
 * happens in poll, and timed reads measure it with MonotonicMs.
 */
#include "console/platform/posix_signal_safe_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace nthroots::posix {

bool WriteFully(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Output in non-blocking mode: wait until it takes more.
      pollfd p{fd, POLLOUT, 0};
      // An interrupted wait is no failure: the loop goes back to write, which finds out whether
      // there is room.
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

ssize_t ReadBefore(std::uint64_t deadline, char* buffer, std::size_t size) {
  for (;;) {
    const std::uint64_t now = MonotonicMs();
    // Checked before the subtraction below, which is unsigned and would wrap. Each retry waits
    // only for what remains: deadline 1100 at 1040 gives 60 ms.
    if (now >= deadline) return 0;
    pollfd p{kIn, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const ssize_t n = read(kIn, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n < 0 ? 0 : n;
  }
}

void SetTermios(const termios& settings, int when) {
  while (tcsetattr(kIn, when, &settings) != 0 && errno == EINTR) {
  }
}

std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Fractions are cut off: 2 s and 5999999 ns give 2005.
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace nthroots::posix
