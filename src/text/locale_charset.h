#pragma once
// Whether the user's locale encodes characters as UTF-8: then bytes that
// arrive as a stream (a pipe, a file) are read as UTF-8 characters, as a
// terminal's are. Read once at start-up, like the separators.

namespace nthroots {

/// Asks the platform for the user's character set.
void LoadLocaleCharset();

/// True after LoadLocaleCharset in a UTF-8 locale; false before it.
bool LocaleCharsetIsUtf8();

/// Sets the answer directly (tests).
void SetLocaleCharsetIsUtf8(bool utf8);

}  // namespace nthroots
