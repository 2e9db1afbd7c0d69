#pragma once
// Text that came from the user (an operand, a file name), made safe to quote
// in a message: a control byte sent to a terminal is a command to it, so none
// goes out as it is.

#include <string>
#include <string_view>

namespace nthroots {

/// The text with every control character and every byte that is not part
/// of a valid character written as "\x" and two upper-case hexadecimal
/// digits per byte ("\x1B]0;X\x07"); everything else stays as it is, so
/// readable text stays readable. Control characters: 0x00 to 0x1F, 0x7F and
/// the C1 range (U+0080 to U+009F in UTF-8, bytes 0x80 to 0x9F otherwise).
/// With utf8 the text is read as UTF-8 (overlong forms, surrogates and code
/// points above U+10FFFF are not valid); otherwise one byte is one character.
std::string EscapeControls(std::string_view text, bool utf8);

/// Whether the program's messages, and the user's text they quote, are
/// UTF-8: on Windows always (the command line arrives as UTF-16 and is kept
/// as UTF-8), elsewhere when the locale's character set is.
bool MessagesAreUtf8();

}  // namespace nthroots
