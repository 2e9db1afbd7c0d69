#pragma once
// The program's single-byte character set on a UTF-8 terminal: bytes 128 to 255
// are Windows-1252, control bytes are drawn as the classic PC glyphs, and typed
// characters come back as the matching single byte.

#include <cstdint>
#include <string>

namespace nthroots {

/// The code point drawn for one byte of output: printable ASCII as itself,
/// 1..31 and 127 as the PC glyphs, 0 as a blank, 128..255 as Windows-1252
/// (its five undefined bytes as U+FFFD). Never a control code point.
char32_t GlyphOf(std::uint8_t byte);

/// The byte that a typed code point stands for: 0..127 as itself, the
/// Windows-1252 characters as their byte, anything else as '?'.
std::uint8_t ByteOfCodePoint(char32_t code_point);

/// Appends the UTF-8 form of a code point (at most 0x10FFFF) to out.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace nthroots
