#pragma once
// The direct digit path: the texts of a shown value below 10^8 with 0 to 7
// decimals, written from its integer in machine words, with what every
// value of a list shares (the decimals, the separator) worked out once.
// Each text is the same bytes as FormatGeneralTo or FormatFixedTo of the
// same ScaledDecimal; any other value goes to those.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/digit_words.h"
#include "text/number_format.h"
#include "text/powers_of_ten.h"
#include "text/scaled_decimal.h"

namespace nthroots {

/// Room the direct writers may touch at out: two words.
inline constexpr std::size_t kShownDigitsRoom = 2 * 8;

namespace detail {

// The decimals of 0 to 10^d - 1 for d = 1 to 3, one word each: the d digit
// characters in bytes 0 to d - 1 and, in the top byte, how many of them the
// general text shows (up to the last nonzero one; 0 for none). Four digits
// would take 80 KiB more of the program's image, which a process held to a
// small address space cannot spare; they are made of two entries of two.
inline constexpr int kTabledDecimals = 3;
// Four decimals are two table entries of two.
inline constexpr int kPairedDecimals = 4;
inline constexpr std::size_t kDecimalsTableSize = 10 + 100 + 1000;
inline constexpr int kCountShift = 56;

struct DecimalsTable {
  std::uint64_t entry[kDecimalsTableSize];
  std::size_t start[kTabledDecimals + 1];
};

constexpr DecimalsTable MakeDecimalsTable() {
  DecimalsTable t{};
  std::size_t at = 0;
  for (int d = 1; d <= kTabledDecimals; ++d) {
    t.start[d] = at;
    for (std::uint64_t v = 0; v < kPow10[d]; ++v) {
      std::uint64_t chars = 0;
      std::uint64_t shown = 0;
      std::uint64_t rest = v;
      for (int i = d - 1; i >= 0; --i) {
        const std::uint64_t digit = rest % 10;
        rest /= 10;
        chars |= (digit + '0') << (8 * i);
        if (digit != 0 && shown == 0) shown = static_cast<std::uint64_t>(i + 1);
      }
      t.entry[at++] = chars | (shown << kCountShift);
    }
  }
  return t;
}

inline constexpr DecimalsTable kDecimalsTable = MakeDecimalsTable();

}  // namespace detail

class TShownDigits {
 public:
  /// Values with `decimals` decimals (0 to 7), sep as the decimal separator.
  TShownDigits(int decimals, char sep)
      : decimals_(decimals),
        unit_(kPow10[decimals]),
        // floor(2^64 / 10^d) + 1: the quotient by 10^d of any v < 10^8 is
        // (v * it) >> 64, as v * 10^d < 2^64.
        inverse_(decimals == 0 ? 0 : static_cast<std::uint64_t>((static_cast<detail::U128>(1) << 64) / kPow10[decimals]) + 1),
        sep_(static_cast<std::uint64_t>(static_cast<unsigned char>(sep))),
        // The general text of a nonzero value is plain while its first
        // digit's power of ten is -5 or more: from 10^(d - 5) on.
        plain_from_(decimals > -kGeneralPlainMinPower ? kPow10[decimals + kGeneralPlainMinPower] : 1),
        table_(decimals >= 1 && decimals <= detail::kTabledDecimals
                   ? detail::kDecimalsTable.entry + detail::kDecimalsTable.start[decimals]
                   : nullptr) {}

  /// Whether WriteGeneral takes the value.
  bool TakesGeneral(const ScaledDecimal& v) const {
    return v.scaled < detail::kEightDigits && v.decimals == decimals_ && (v.scaled >= plain_from_ || v.scaled == 0);
  }
  /// Whether WriteFixed takes the value.
  bool TakesFixed(const ScaledDecimal& v) const {
    return v.scaled < detail::kEightDigits && v.decimals == decimals_;
  }

  /// A text in two machine words (the first character in the low byte of
  /// low) and its length, at most 16.
  struct Words {
    std::uint64_t low;
    std::uint64_t high;
    std::size_t length;
  };

  /// FormatGeneralTo(out, v) for a value TakesGeneral takes, minus sign
  /// from `minus` (the value's own, or its magnitude's: false).
  std::size_t WriteGeneral(char* out, std::uint64_t scaled, bool minus) const {
    if (scaled == 0) {
      out[0] = '0';
      return 1;
    }
    const Text t = Compose(scaled, minus);
    // Up to the last nonzero decimal, or the whole part alone.
    return Store(out, t, t.count == 0 ? t.whole : t.whole + 1 + t.count);
  }

  /// FixedWords(v) stored at out (v as TakesFixed takes it).
  std::size_t WriteFixed(char* out, std::uint64_t scaled, bool minus) const {
    const Words w = FixedWords(scaled, minus);
    detail::Store8(out, w.low);
    detail::Store8(out + 8, w.high);
    return w.length;
  }

  /// The text of FormatFixedTo(out, v) for a value TakesFixed takes (minus
  /// as v's sign), to be stored as often as it is shown.
  Words FixedWords(std::uint64_t scaled, bool minus) const {
    const Text t = Compose(scaled, minus && scaled != 0);
    const std::size_t length = static_cast<std::size_t>(t.whole + (decimals_ == 0 ? 0 : 1 + decimals_));
    return Words{static_cast<std::uint64_t>(t.chars), static_cast<std::uint64_t>(t.chars >> 64), length};
  }

 private:
  // The fixed text: the sign when minus, the whole part, the separator and
  // all d decimals (none for d = 0), at most 10 characters; `whole` counts
  // the characters before the separator, `count` the decimals the general
  // text shows (up to the last nonzero one).
  struct Text {
    detail::U128 chars;
    int whole;
    int count;
  };

  static std::size_t Store(char* out, const Text& t, int length) {
    detail::Store8(out, static_cast<std::uint64_t>(t.chars));
    detail::Store8(out + 8, static_cast<std::uint64_t>(t.chars >> 64));
    return static_cast<std::size_t>(length);
  }

  Text Compose(std::uint64_t scaled, bool minus) const {
    std::uint64_t whole = scaled;
    std::uint64_t fraction = 0;
    if (decimals_ > 0) {
      whole = static_cast<std::uint64_t>((static_cast<detail::U128>(scaled) * inverse_) >> 64);
      fraction = scaled - whole * unit_;
    }
    int n = 1;
    std::uint64_t whole_chars = '0' + whole;
    if (whole >= 10) {
      n = detail::DigitCount(whole);
      whole_chars = detail::Encode8(static_cast<std::uint32_t>(whole)) >> (8 * (8 - n));
    }
    const std::uint64_t sign = minus ? 1 : 0;
    detail::U128 chars = minus ? (static_cast<detail::U128>(whole_chars) << 8) | '-' : whole_chars;
    const int whole_length = n + static_cast<int>(sign);
    if (decimals_ == 0) return Text{chars, whole_length, 0};
    std::uint64_t digits = 0;
    int count = 0;
    if (table_ != nullptr) {
      const std::uint64_t entry = table_[fraction];
      digits = entry & ((std::uint64_t{1} << detail::kCountShift) - 1);
      count = static_cast<int>(entry >> detail::kCountShift);
    } else if (decimals_ == detail::kPairedDecimals) {
      // Two halves of two digits each from the table's two-digit part.
      const std::uint64_t* pairs = detail::kDecimalsTable.entry + detail::kDecimalsTable.start[2];
      const std::uint64_t high = pairs[fraction / 100];
      const std::uint64_t low = pairs[fraction % 100];
      const std::uint64_t chars_mask = (std::uint64_t{1} << detail::kCountShift) - 1;
      digits = (high & chars_mask) | ((low & chars_mask) << 16);
      const int low_count = static_cast<int>(low >> detail::kCountShift);
      count = low_count != 0 ? 2 + low_count : static_cast<int>(high >> detail::kCountShift);
    } else {
      const int drop = 8 * (8 - decimals_);
      digits = detail::Encode8(static_cast<std::uint32_t>(fraction)) >> drop;
      count = static_cast<int>((std::bit_width(digits ^ (detail::kZeroBytes >> drop)) + 7) / 8);
    }
    // d <= 7: the separator and the d digits fit one word.
    chars |= static_cast<detail::U128>(sep_ | (digits << 8)) << (8 * whole_length);
    return Text{chars, whole_length, count};
  }

  int decimals_;
  std::uint64_t unit_;
  std::uint64_t inverse_;
  std::uint64_t sep_;
  std::uint64_t plain_from_;
  const std::uint64_t* table_;
};

}  // namespace nthroots
