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

/// Room the direct writers may touch past out: a sign, the whole part's
/// word and the decimals' word.
inline constexpr std::size_t kShownDigitsRoom = 1 + 2 * 8;

namespace detail {

// The decimals of 0 to 10^d - 1 for d = 1 to 4, one word each: the d digit
// characters in bytes 0 to d - 1 and, in the top byte, how many of them the
// general text shows (up to the last nonzero one; 0 for none).
inline constexpr int kTabledDecimals = 4;
inline constexpr std::size_t kDecimalsTableSize = 10 + 100 + 1000 + 10000;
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

  /// FormatGeneralTo(out, v) for a value TakesGeneral takes, minus sign
  /// from `minus` (the value's own, or its magnitude's: false).
  std::size_t WriteGeneral(char* out, std::uint64_t scaled, bool minus) const {
    if (scaled == 0) {
      out[0] = '0';
      return 1;
    }
    out[0] = '-';
    char* o = out + (minus ? 1 : 0);
    const Decimals d = WholeThenDecimals(o, scaled);
    o += d.count == 0 ? 0 : d.count + 1;
    return static_cast<std::size_t>(o - out);
  }

  /// FormatFixedTo(out, v) for a value TakesFixed takes (minus as v's sign).
  std::size_t WriteFixed(char* out, std::uint64_t scaled, bool minus) const {
    out[0] = '-';
    char* o = out + (minus && scaled != 0 ? 1 : 0);
    WholeThenDecimals(o, scaled);
    o += decimals_ == 0 ? 0 : decimals_ + 1;
    return static_cast<std::size_t>(o - out);
  }

 private:
  struct Decimals {
    int count;  // shown by the general text
  };

  // Writes the whole part and advances o past it, then the separator and
  // all d decimals (unless d = 0) without advancing.
  Decimals WholeThenDecimals(char*& o, std::uint64_t scaled) const {
    std::uint64_t whole = scaled;
    std::uint64_t fraction = 0;
    if (decimals_ > 0) {
      whole = static_cast<std::uint64_t>((static_cast<detail::U128>(scaled) * inverse_) >> 64);
      fraction = scaled - whole * unit_;
    }
    if (whole < 10) {
      *o++ = static_cast<char>('0' + whole);
    } else {
      const int n = detail::DigitCount(whole);
      detail::Store8(o, detail::Encode8(static_cast<std::uint32_t>(whole)) >> (8 * (8 - n)));
      o += n;
    }
    if (decimals_ == 0) return Decimals{0};
    std::uint64_t chars = 0;
    int count = 0;
    if (table_ != nullptr) {
      const std::uint64_t entry = table_[fraction];
      chars = entry & ((std::uint64_t{1} << detail::kCountShift) - 1);
      count = static_cast<int>(entry >> detail::kCountShift);
    } else {
      const int drop = 8 * (8 - decimals_);
      chars = detail::Encode8(static_cast<std::uint32_t>(fraction)) >> drop;
      const std::uint64_t digits = chars ^ (detail::kZeroBytes >> drop);
      count = static_cast<int>((std::bit_width(digits) + 7) / 8);
    }
    detail::Store8(o, sep_ | (chars << 8));  // d <= 7: the separator and d digits fit one word
    return Decimals{count};
  }

  int decimals_;
  std::uint64_t unit_;
  std::uint64_t inverse_;
  std::uint64_t sep_;
  std::uint64_t plain_from_;
  const std::uint64_t* table_;
};

}  // namespace nthroots
