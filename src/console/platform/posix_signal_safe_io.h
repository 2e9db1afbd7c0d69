#pragma once
// The standard input and output of the POSIX terminal, through calls that
// are safe inside a signal handler (write, poll, read, tcsetattr,
// clock_gettime): the terminal's own reads and writes and the handlers'
// give-back share them.

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace nthroots::posix {

inline constexpr int kIn = 0;
inline constexpr int kOut = 1;

/// write(2) until done; waits when a non-blocking output takes no more.
/// Gives up on any error but EINTR, with errno telling why.
bool WriteFully(int fd, const char* data, std::size_t length);

template <std::size_t N>
bool WriteFully(int fd, const char (&text)[N]) {
  return WriteFully(fd, text, N - 1);
}

/// Reads what the terminal sends before the deadline (a MonotonicMs time):
/// the number of bytes read, or 0 when the time is up or the input has ended.
ssize_t ReadBefore(std::uint64_t deadline, char* buffer, std::size_t size);

/// tcsetattr on the input, through EINTR.
void SetTermios(const termios& settings, int when);

/// Milliseconds of the monotonic clock.
std::uint64_t MonotonicMs();

}  // namespace nthroots::posix
