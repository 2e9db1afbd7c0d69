#pragma once
// The terminal of the platform the program is built for: the POSIX terminal,
// or the Windows console.

#ifdef _WIN32
#include "console/platform/windows_console.h"
namespace nthroots {
using PlatformTerminal = WindowsConsole;
}
#else
#include "console/platform/posix_terminal.h"
namespace nthroots {
using PlatformTerminal = PosixTerminal;
}
#endif
