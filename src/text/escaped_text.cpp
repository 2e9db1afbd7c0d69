#include "text/escaped_text.h"

#include <cstddef>

#include "text/locale_charset.h"

namespace nthroots {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kFirstC1 = 0x80;
constexpr unsigned char kLastC1 = 0x9F;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

// The lead byte of each UTF-8 length: its fixed bits (under mask), the
// value bits it carries, and the least code point of that length (below
// it the form is overlong).
struct Utf8Lead {
  unsigned char mask;
  unsigned char fixed;
  std::size_t length;
  char32_t least;
};
constexpr Utf8Lead kUtf8Leads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationFixed = 0x80;
constexpr int kContinuationBits = 6;
constexpr unsigned char kFirstMultiByte = 0x80;

// The length of the valid UTF-8 character at text[at] and its code point;
// 0 when the bytes there are no valid character.
std::size_t Utf8Character(std::string_view text, std::size_t at, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  code_point = lead;
  if (lead < kFirstMultiByte) return 1;
  for (const Utf8Lead& form : kUtf8Leads) {
    if ((lead & form.mask) != form.fixed) continue;
    if (text.size() - at < form.length) return 0;
    code_point = lead & static_cast<unsigned char>(~form.mask);
    for (std::size_t i = 1; i < form.length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if ((byte & kContinuationMask) != kContinuationFixed) return 0;
      code_point = (code_point << kContinuationBits) | (byte & static_cast<unsigned char>(~kContinuationMask));
    }
    const bool valid = code_point >= form.least && code_point <= kMaxCodePoint &&
                       (code_point < kFirstSurrogate || code_point > kLastSurrogate);
    return valid ? form.length : 0;
  }
  return 0;
}

bool IsControl(char32_t code_point) {
  return code_point < kFirstPrintable || code_point == kDelete || (code_point >= kFirstC1 && code_point <= kLastC1);
}

void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr const char* kHex = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

std::string EscapeControls(std::string_view text, bool utf8) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code_point = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8 ? Utf8Character(text, at, code_point) : 1;
    if (length == 0 || IsControl(code_point)) {
      // An invalid byte goes alone; the next byte may begin a character.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i) AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
      at += bytes;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

bool MessagesAreUtf8() {
#if defined(_WIN32)
  return true;
#else
  return LocaleCharsetIsUtf8();
#endif
}

}  // namespace nthroots
