/*
 * Writes UTF-8 text to standard error, converted to UTF-16 when the handle is a console and as
 * UTF-8 bytes when it is redirected.
 */
#include "console/platform/standard_error.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

#include "console/platform/windows_console.h"

namespace nthroots {

void WriteStandardError(std::string_view utf8) {
  std::fflush(stderr);
  std::string text;
  AppendWithCrLf(text, utf8);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD done = 0;
  // This call succeeds only on a console handle, so it serves as the test for one.
  if (GetConsoleMode(error, &mode) != 0) {
    // The console shows UTF-16 whatever its code page.
    const int length = static_cast<int>(text.size());
    // With no buffer given, the call only returns the UTF-16 units needed.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return;
  }
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

}  // namespace nthroots
