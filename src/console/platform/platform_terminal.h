#pragma once
// The terminal of the platform the program is built for: the POSIX terminal,
// the Windows console, or the web page's terminal.

#if defined(__EMSCRIPTEN__)
#include "console/platform/browser_terminal.h"
namespace nthroots {
using PlatformTerminal = BrowserTerminal;
}
#elif defined(_WIN32)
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
