#pragma once
// Standard output that is a pipe, widened to 1 MiB where the system lets a
// program do so (Linux): the program and its reader then take turns at the
// pipe sixteen times less often than with the default 64 KiB, which counts
// on a busy machine, where every turn waits for a core. Anything else on
// standard output, or a pipe already as wide, is left as it is.

#include <fcntl.h>
#include <sys/stat.h>

namespace nthroots {

/// The widest pipe an unprivileged program may ask for by default.
inline constexpr int kWidePipeBytes = 1 << 20;

inline void WidenOutputPipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  const int width = fcntl(fd, F_GETPIPE_SZ);
  if (width < 0 || width >= kWidePipeBytes) return;
  // Refused beyond the user's share of pipe memory: the pipe stays as it was.
  fcntl(fd, F_SETPIPE_SZ, kWidePipeBytes);
#else
  static_cast<void>(fd);
#endif
}

}  // namespace nthroots
