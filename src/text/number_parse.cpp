#include "text/number_parse.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "text/double_parts.h"
#include "text/locale_separators.h"
#include "text/powers_of_ten.h"

namespace nthroots {
namespace {

__extension__ typedef unsigned __int128 U128;

// Texts of this length or more never convert.
constexpr std::size_t kMaxText = 256;

// The one place where the two failure messages are made.
std::string InvalidMessage(std::string_view text, const char* what) {
  std::string msg;
  msg.reserve(text.size() + 24);
  msg.push_back('"');
  msg.append(text);
  msg.append("\" is an invalid ");
  msg.append(what);
  return msg;
}

ParseResult<std::int32_t> InvalidInteger(std::string_view text) {
  return ParseResult<std::int32_t>::Failure(InvalidMessage(text, "integer"));
}

ParseResult<double> InvalidFloat(std::string_view text) {
  return ParseResult<double>::Failure(InvalidMessage(text, "float"));
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// ---------------------------------------------------------------------------
// Exact arithmetic for the hard cases: a fixed-size unsigned big integer.

// 5^13, the largest power of five in 32 bits: powers of five go in steps of it.
constexpr int kPow5StepExponent = 13;
constexpr std::uint32_t kPow5Step = 1220703125;

class BigUint {
 public:
  explicit BigUint(std::uint64_t v) {
    limb_[0] = static_cast<std::uint32_t>(v);
    limb_[1] = static_cast<std::uint32_t>(v >> 32);
    size_ = limb_[1] != 0 ? 2 : (limb_[0] != 0 ? 1 : 0);
  }

  void MulSmall(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) * f + carry;
      limb_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void MulPow5(int n) {
    for (; n >= kPow5StepExponent; n -= kPow5StepExponent) MulSmall(kPow5Step);
    std::uint32_t f = 1;
    for (; n > 0; --n) f *= 5;
    if (f != 1) MulSmall(f);
  }

  // Divides by f, rounding down.
  void DivSmall(std::uint32_t f) {
    std::uint64_t rem = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t cur = (rem << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(cur / f);
      rem = cur % f;
    }
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  void ShiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t v = limb_[i];
        limb_[i] = (v << rest) | carry;
        carry = v >> (32 - rest);
      }
      if (carry != 0) limb_[size_++] = carry;
    }
    if (words != 0) {
      for (int i = size_ - 1; i >= 0; --i) limb_[i + words] = limb_[i];
      for (int i = 0; i < words; ++i) limb_[i] = 0;
      size_ += words;
    }
  }

  int BitLength() const {
    if (size_ == 0) return 0;
    return 32 * (size_ - 1) + 32 - std::countl_zero(limb_[size_ - 1]);
  }

  // The 128 bits from bit (BitLength() - 128) upward, truncated; the value
  // shifted up when it is shorter.
  U128 Top128() const {
    const int len = BitLength();
    U128 r = 0;
    for (int bit = len - 1, taken = 0; taken < 128; --bit, ++taken) {
      r <<= 1;
      if (bit >= 0 && ((limb_[bit / 32] >> (bit % 32)) & 1u) != 0) r |= 1;
    }
    return r;
  }

  friend int Compare(const BigUint& a, const BigUint& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  // Room for 5^350 times a 64-bit number shifted by 1200 bits.
  static constexpr int kLimbs = 80;
  std::uint32_t limb_[kLimbs] = {};
  int size_ = 0;
};

// ---------------------------------------------------------------------------
// Powers of five as 128-bit significands: 5^q is T * 2^b with T in
// [2^127, 2^128) rounded down (exact for 0 <= q <= 55).

constexpr int kMaxExactPowerEntry = 55;  // 5^55 < 2^128

constexpr int kMinPow = -342;
constexpr int kMaxPow = 308;

struct PowerEntry {
  std::uint64_t hi;
  std::uint64_t lo;
  int b;
};

struct PowerTable {
  PowerEntry entry[kMaxPow - kMinPow + 1];

  PowerTable() {
    BigUint p(1);
    for (int q = 0; q <= kMaxPow; ++q) {
      Set(q, p.Top128(), p.BitLength() - 128);
      p.MulSmall(5);
    }
    for (int q = -1; q >= kMinPow; --q) {
      // floor(2^k / 5^-q) with k chosen so that the quotient has 128 bits.
      BigUint five(1);
      five.MulPow5(-q);
      const int k = 127 + five.BitLength();
      BigUint v(1);
      v.ShiftLeft(k);
      int n = -q;
      for (; n >= kPow5StepExponent; n -= kPow5StepExponent) v.DivSmall(kPow5Step);
      std::uint32_t f = 1;
      for (; n > 0; --n) f *= 5;
      if (f != 1) v.DivSmall(f);
      Set(q, v.Top128(), -k);
    }
  }

  void Set(int q, U128 t, int b) {
    entry[q - kMinPow] = PowerEntry{static_cast<std::uint64_t>(t >> 64), static_cast<std::uint64_t>(t), b};
  }
};

const PowerEntry& PowerOfFive(int q) {
  static const PowerTable table;
  return table.entry[q - kMinPow];
}


double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

constexpr std::uint64_t kMaxExactInteger = std::uint64_t{1} << 53;  // every integer up to it is a double

// w and 10^|q| both exact doubles: one multiplication or division rounds
// their exact quotient or product once, which is the answer.
inline bool ScalesInOneRounding(std::uint64_t w, int q) {
  return w <= kMaxExactInteger && q >= -kMaxExactPow10Double && q <= kMaxExactPow10Double;
}

inline double ScaleOnce(std::uint64_t w, int q) {
  const double s = static_cast<double>(w);
  return q >= 0 ? s * kPow10.as_double[q] : s / kPow10.as_double[-q];
}

// 5^0..5^27: the powers of five below 2^63.
constexpr int kMaxPow5Int = 27;
struct Pow5IntTable {
  std::uint64_t value[kMaxPow5Int + 1];
  constexpr std::uint64_t operator[](int i) const { return value[i]; }
};
constexpr Pow5IntTable MakePow5Int() {
  Pow5IntTable t{};
  std::uint64_t v = 1;
  for (int i = 0; i <= kMaxPow5Int; ++i, v *= 5) t.value[i] = v;
  return t;
}

// 2^p for a p whose power is a normal double.
inline double PowerOfTwo(int p) {
  return FromBits(static_cast<std::uint64_t>(p + kExponentBias - kSignificandBits) << kSignificandBits);
}
constexpr Pow5IntTable kPow5Int = MakePow5Int();

// Whether w * 10^q rounds to a double above c (c finite, not negative): it
// lies above the midpoint of c and its successor, or on it with c odd.
bool RoundsAbove(std::uint64_t w, int q, double c) {
  const DoubleParts parts = TakeApart(c);
  const std::uint64_t mc = parts.significand;
  const int ec = parts.exponent;
  // w * 5^q * 2^q against (2 mc + 1) * 2^(ec - 1).
  BigUint lhs(w);
  BigUint rhs(2 * mc + 1);
  if (q >= 0) {
    lhs.MulPow5(q);
  } else {
    rhs.MulPow5(-q);
  }
  const int shift = q - (ec - 1);
  if (shift >= 0) {
    lhs.ShiftLeft(shift);
  } else {
    rhs.ShiftLeft(-shift);
  }
  const int cmp = Compare(lhs, rhs);
  return cmp > 0 || (cmp == 0 && (mc & 1) != 0);
}

// Within a few units in the last place of w * 10^q; the two factors keep
// the powers of ten inside the double range.
double RoughGuess(std::uint64_t w, int q) {
  const int q1 = q / 2;
  return static_cast<double>(w) * std::pow(10.0, q1) * std::pow(10.0, q - q1);
}

// Correct rounding by exact comparison, starting from a close guess.
double ExactNearest(std::uint64_t w, int q, double guess) {
  constexpr double kMax = std::numeric_limits<double>::max();
  double c = guess;
  if (!(c >= 0)) c = 0;
  if (c > kMax) c = kMax;
  while (RoundsAbove(w, q, c)) {
    if (c == kMax) return std::numeric_limits<double>::infinity();
    c = std::nextafter(c, std::numeric_limits<double>::infinity());
  }
  while (c > 0) {
    const double below = std::nextafter(c, 0.0);
    if (RoundsAbove(w, q, below)) break;
    c = below;
  }
  return c;
}

// The double nearest w * 10^q (w > 0), ties to even, when the simple case
// below does not apply.
[[gnu::noinline]] double NearestDoubleWide(std::uint64_t w, int q) {
  while (w % 10 == 0) {  // the same value, a smaller significand
    w /= 10;
    ++q;
  }
  if (ScalesInOneRounding(w, q)) return ScaleOnce(w, q);
  // w < 2^64: below 1.9e-326 it is zero, above 1e310 infinity.
  if (q < kMinPow - 4) return 0.0;
  if (q > kMaxPow + 2) return std::numeric_limits<double>::infinity();
  if (q < kMinPow || q > kMaxPow) return ExactNearest(w, q, RoughGuess(w, q));

  // 64 x 128-bit product with the power of five; the truncated table value
  // leaves the product low by less than 2^64.
  const int l = std::countl_zero(w);
  const std::uint64_t wn = w << l;
  const PowerEntry& t = PowerOfFive(q);
  const U128 a = static_cast<U128>(wn) * t.lo;
  const U128 b = static_cast<U128>(wn) * t.hi;
  const U128 mid = (a >> 64) + static_cast<std::uint64_t>(b);
  const std::uint64_t mword = static_cast<std::uint64_t>(mid);
  const std::uint64_t h = static_cast<std::uint64_t>(b >> 64) + static_cast<std::uint64_t>(mid >> 64);
  const std::uint64_t lword = static_cast<std::uint64_t>(a);
  const int shift = (h >> 63) != 0 ? 10 : 9;
  std::uint64_t m54 = h >> shift;
  const std::uint64_t low_mask = (std::uint64_t{1} << shift) - 1;
  const std::uint64_t low = h & low_mask;
  int e2 = shift + 128 + t.b + q - l;  // the value is about m54 * 2^e2
  const bool exact = q >= 0 && q <= kMaxExactPowerEntry;
  if ((!exact && ((low == low_mask && mword == ~std::uint64_t{0}) || (low == 0 && mword == 0))) ||
      e2 + 1 < kSubnormalExponent) {
    // Too close to call from the product, or a subnormal result. Mostly a
    // binary fraction ("211876975591653.25"): w / 5^-q is then an integer u
    // and the value u * 2^q, one correctly rounded conversion of u.
    if (q < 0 && q >= -kMaxPow5Int) {
      const std::uint64_t p5 = kPow5Int[-q];
      if (w % p5 == 0) return static_cast<double>(w / p5) * PowerOfTwo(q);
    }
    return ExactNearest(w, q, std::ldexp(static_cast<double>(m54), e2));
  }
  // A double: 53 bits times 2^(e2 + 1).
  const bool sticky = !exact || low != 0 || mword != 0 || lword != 0;
  std::uint64_t m53 = m54 >> 1;
  if ((m54 & 1) != 0 && (sticky || (m53 & 1) != 0)) ++m53;
  ++e2;
  if (m53 == kMaxExactInteger) {
    m53 >>= 1;
    ++e2;
  }
  const int biased = e2 + kExponentBias;
  if (biased >= kExponentMask) return std::numeric_limits<double>::infinity();
  return FromBits((static_cast<std::uint64_t>(biased) << kSignificandBits) |
                  (m53 & ((std::uint64_t{1} << kSignificandBits) - 1)));
}

// The double nearest w * 10^q (w > 0), ties to even. A product or quotient
// of two exact doubles is rounded once: already the answer.
inline double NearestDouble(std::uint64_t w, int q) {
  if (ScalesInOneRounding(w, q)) return ScaleOnce(w, q);
  return NearestDoubleWide(w, q);
}

}  // namespace

namespace detail {

double NearestDouble(std::uint64_t w, int q) { return nthroots::NearestDouble(w, q); }

double NearestDoubleExact(std::uint64_t w, int q) {
  if (q < kMinPow - 30) return 0.0;
  if (q > kMaxPow + 30) return std::numeric_limits<double>::infinity();
  return ExactNearest(w, q, RoughGuess(w, q));
}

}  // namespace detail

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// sizeof(Word) characters at p as one little-endian word (byte 0 is p[0]).
template <typename Word>
inline Word LoadLittle(const char* p) {
  Word v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof v; ++i) v |= static_cast<Word>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return v;
}

inline std::uint64_t Load8(const char* p) { return LoadLittle<std::uint64_t>(p); }
inline std::uint64_t Load4(const char* p) { return LoadLittle<std::uint32_t>(p); }

// Up to eight characters from p as a word; places at or past e are zero
// bytes. Reads nothing outside [p, e).
inline std::uint64_t LoadUpTo8(const char* p, const char* e) {
  const auto n = static_cast<std::size_t>(e - p);
  if (n >= 8) return Load8(p);
  if (n >= 4) return Load4(p) | (Load4(p + n - 4) << (8 * (n - 4)));  // the overlap holds the same bytes
  if (n == 0) return 0;
  const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
  return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

// The value of eight digit characters: pairs, then the four pairs combined
// with two multiplies.
inline std::uint32_t EightDigitsValue(std::uint64_t v) {
  v -= 0x3030303030303030ULL;
  v = v * 10 + (v >> 8);  // byte 2i: the pair of digits 2i, 2i+1
  const std::uint64_t a = (v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32));
  const std::uint64_t b = ((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32));
  return static_cast<std::uint32_t>((a + b) >> 32);
}

// Copies n < 256 bytes without a library call: blocks of eight, the last
// one overlapping, reading nothing outside the source.
inline void CopyText(char* dst, const char* src, std::size_t n) {
  if (n >= 8) {
    const std::size_t last = n - 8;
    for (std::size_t i = 0; i < last; i += 8) std::memcpy(dst + i, src + i, 8);
    std::memcpy(dst + last, src + last, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

// How many of the eight bytes, from byte 0 on, are digits.
inline int LeadingDigits(std::uint64_t v) {
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr std::uint64_t kThrees = 0x3030303030303030ULL;
  // A byte is a digit when its high nibble is 3 and stays 3 after adding 6;
  // a carry out of a byte only disturbs the bytes after a non-digit.
  const std::uint64_t bad = ((v & kHigh) ^ kThrees) | (((v + 0x0606060606060606ULL) & kHigh) ^ kThrees);
  return bad == 0 ? 8 : std::countr_zero(bad) / 8;
}

// Adds the digits at p to s, up to eight at a time, while s keeps at most 19
// significant digits; with scale, each digit taken lowers it by one.
inline void TakeDigits(const char*& p, const char* e, std::uint64_t& s, int& taken, int* scale) {
  for (;;) {
    const std::uint64_t block = LoadUpTo8(p, e);
    const int c = LeadingDigits(block);
    if (c == 0 || taken + c > 19) return;
    // The c digits moved to the top, '0' characters below them.
    const std::uint64_t top = c == 8 ? block : (block << (64 - 8 * c)) | (0x3030303030303030ULL >> (8 * c));
    s = s * kPow10[c] + EightDigitsValue(top);
    taken += c;  // the first digit here is never a leading zero
    if (scale != nullptr) *scale -= c;
    p += c;
    if (c < 8) return;
  }
}

// Per-byte tests on a word: the top bit of each byte says yes. Exact for
// every byte value (no carry crosses a byte).
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kTops = 0x8080808080808080ULL;
constexpr std::uint64_t Repeat(unsigned char c) { return 0x0101010101010101ULL * c; }

inline std::uint64_t DigitBytes(std::uint64_t w) {
  const std::uint64_t low = w & kLow7;
  return (low + Repeat(0x50)) & ~(low + Repeat(0x46)) & ~w & kTops;  // 0x30 <= byte <= 0x39
}

inline std::uint64_t ByteEquals(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ Repeat(c);
  return ~((((x & kLow7) + kLow7) | x)) & kTops;
}

// The point marks (top bits) of a word whose bytes under `inside` must be
// digits or ".", with at most one "."; false when they are not.
inline bool DigitsAndOnePoint(std::uint64_t w, std::uint64_t inside, std::uint64_t& point) {
  point = ByteEquals(w, '.') & inside;
  return ((DigitBytes(w) | point) & inside) == inside && (point & (point - 1)) == 0;
}

// The word with its point byte taken out: the bytes after it move down one
// place ((point >> 7) - 1 marks the bytes before it, or all of them when
// there is none).
inline std::uint64_t WithoutPoint(std::uint64_t w, std::uint64_t point) {
  const std::uint64_t below = (point >> 7) - 1;
  return (w & below) | ((w >> 8) & ~below);
}

// The first `count` bytes of w (0..8) moved to the top of the word, '0'
// characters below them: the form EightDigitsValue reads. The shift of up
// to 64 bits goes in two steps.
inline std::uint64_t DigitsToTop(std::uint64_t w, int count) {
  const int shift = 8 * (8 - count);
  const std::uint64_t fill = ~((~std::uint64_t{0} << (shift / 2)) << (shift - shift / 2)) & Repeat('0');
  return ((w << (shift / 2)) << (shift - shift / 2)) | fill;
}

// Byte index of the point mark, 7 when there is none.
inline int PointIndex(std::uint64_t point) { return std::countr_zero(point | (std::uint64_t{1} << 63)) / 8; }

constexpr int kShortTextMax = 16;  // two words

// Up to eight characters, in one word.
inline bool ParseOneWord(const char* p, const char* e, std::uint64_t& s, int& scale) {
  const auto n = static_cast<int>(e - p);
  const std::uint64_t w = LoadUpTo8(p, e);
  const std::uint64_t inside = (n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1) & kTops;
  std::uint64_t point = 0;
  if (!DigitsAndOnePoint(w, inside, point)) return false;
  const int has_point = point != 0 ? 1 : 0;
  scale = has_point != 0 ? -(n - PointIndex(point) - 1) : 0;
  s = EightDigitsValue(DigitsToTop(WithoutPoint(w, point), n - has_point));
  return true;
}

// Nine to sixteen characters as two parts, each with at most one point:
// the first n - 8 characters (low bytes of the first word) and the last
// eight (a whole word).
inline bool ParseTwoWords(const char* p, const char* e, std::uint64_t& s, int& scale) {
  const int a = static_cast<int>(e - p) - 8;  // 1..8
  const std::uint64_t w0 = Load8(p);
  const std::uint64_t w1 = Load8(e - 8);
  std::uint64_t p0 = 0;
  std::uint64_t p1 = 0;
  if (!DigitsAndOnePoint(w0, (~std::uint64_t{0} >> (8 * (8 - a))) & kTops, p0) ||
      !DigitsAndOnePoint(w1, kTops, p1) || (p0 != 0 && p1 != 0)) {
    return false;
  }
  const int has0 = p0 != 0 ? 1 : 0;
  const int has1 = p1 != 0 ? 1 : 0;
  const std::uint64_t top0 = DigitsToTop(WithoutPoint(w0, p0), a - has0);
  // The second word's seven digits after a point: one '0' below them.
  const std::uint64_t top1 = (WithoutPoint(w1, p1) << (8 * has1)) | (std::uint64_t{'0'} * static_cast<unsigned>(has1));
  s = std::uint64_t{EightDigitsValue(top0)} * kPow10[8 - has1] + EightDigitsValue(top1);
  // The fraction: the characters after the point.
  scale = has1 != 0 ? -(7 - PointIndex(p1)) : (has0 != 0 ? -(a - 1 - PointIndex(p0) + 8) : 0);
  return true;
}

// A text of 1 to 16 characters that holds only digits and at most one ".",
// read without a loop: S (at most 16 digits) and the power of ten that the
// fraction digits give. False for every other text.
inline bool ParseShort(const char* p, const char* e, std::uint64_t& s, int& scale) {
  const auto n = e - p;
  if (n <= 0 || n > kShortTextMax) return false;
  return n <= 8 ? ParseOneWord(p, e, s, scale) : ParseTwoWords(p, e, s, scale);
}

// A thousands separator that no convertible text can hold after trimming
// (not a blank or control character, not part of a number or of "Inf" and
// "Nan"): the syntax check fails on it anyway, so no search is needed.
struct ByteSet {
  bool has[256];
};
constexpr ByteSet MakeSearchSet() {
  ByteSet set{};
  for (int c = 0; c <= 32; ++c) set.has[c] = true;
  for (const char c : {'+', '-', '.', 'E', 'e', 'I', 'i', 'N', 'n', 'F', 'f', 'A', 'a'}) {
    set.has[static_cast<unsigned char>(c)] = true;
  }
  for (int c = '0'; c <= '9'; ++c) set.has[c] = true;
  return set;
}
constexpr ByteSet kNeedsSearch = MakeSearchSet();

inline bool ThousandsNeedsSearch(char thousands) { return kNeedsSearch.has[static_cast<unsigned char>(thousands)]; }

bool EqualsNoCase(std::string_view s, const char* word) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Digits, an optional "." and digits, an optional exponent, and nothing
// after them: S from the first 19 significant digits (the next one rounds
// it, later ones only decide a tie), the power of ten of its last digit,
// and the written exponent. False when the text is not of that form.
bool ScanNumber(const char* p, const char* e, std::uint64_t& s, int& scale, long& exponent) {
  // Significand: the first 19 significant digits make S (taken counts them
  // from the first nonzero one), the next one rounds it, later ones only
  // decide a tie.
  s = 0;
  scale = 0;
  int taken = 0;
  int round_digit = -1;
  bool later_nonzero = false;
  auto beyond = [&](unsigned dv) {
    if (round_digit < 0) {
      round_digit = static_cast<int>(dv);
    } else if (dv != 0) {
      later_nonzero = true;
    }
  };
  unsigned dv = 0;
  while (p < e && *p == '0') ++p;  // leading zeros
  TakeDigits(p, e, s, taken, nullptr);
  for (; p < e && (dv = static_cast<unsigned>(*p - '0')) <= 9 && taken < 19; ++p) {
    s = s * 10 + dv;
    ++taken;
  }
  for (; p < e && (dv = static_cast<unsigned>(*p - '0')) <= 9; ++p) {
    ++scale;  // an integer digit past the 19th
    beyond(dv);
  }
  if (p < e && *p == '.') {
    ++p;
    if (taken == 0) {
      for (; p < e && *p == '0'; ++p) --scale;  // zeros before the first significant digit
    }
    TakeDigits(p, e, s, taken, &scale);
    for (; p < e && (dv = static_cast<unsigned>(*p - '0')) <= 9 && taken < 19; ++p) {
      s = s * 10 + dv;
      ++taken;
      --scale;
    }
    for (; p < e && (dv = static_cast<unsigned>(*p - '0')) <= 9; ++p) beyond(dv);
  }
  exponent = 0;
  if (p < e && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p == e) return false;
    bool exp_neg = false;
    if (*p == '+' || *p == '-') exp_neg = *p++ == '-';
    for (; p < e && (dv = static_cast<unsigned>(*p - '0')) <= 9; ++p) {
      if (exponent < 100000000) exponent = exponent * 10 + static_cast<long>(dv);
    }
    if (exp_neg) exponent = -exponent;
  }
  if (p != e) return false;
  if (round_digit > 5 || (round_digit == 5 && (later_nonzero || (s & 1) != 0))) ++s;
  return true;
}
}  // namespace

ParseResult<std::int32_t> ParseInteger(std::string_view text) {
  if (text.size() >= kMaxText) return InvalidInteger(text);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size()) {
    const char c = text[i];
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++i;
    } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (c == '%') {
      base = 2;
      ++i;
    } else if (c == '&') {
      base = 8;
      ++i;
    }
  }
  while (i + 1 < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return InvalidInteger(text);
  const std::uint64_t limit =
      base != 10 ? ~std::uint64_t{0} : (neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1);
  std::uint64_t mag = 0;
  for (; i < text.size(); ++i) {
    const auto digit = static_cast<unsigned>(DigitValue(text[i]));
    if (digit >= base) return InvalidInteger(text);
    if (mag > (limit - digit) / base) return InvalidInteger(text);
    mag = mag * base + digit;
  }
  if (neg) mag = 0 - mag;
  const auto value = static_cast<std::int64_t>(mag);
  if (base == 10) {
    // A root index must not wrap round to a small number.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return InvalidInteger(text);
    }
    return ParseResult<std::int32_t>::Success(static_cast<std::int32_t>(value));
  }
  // Other bases give a bit pattern: its low 32 bits.
  return ParseResult<std::int32_t>::Success(static_cast<std::int32_t>(static_cast<std::uint32_t>(mag)));
}

namespace {

// After ParseShort: texts with more characters, an exponent, "Inf" or
// "Nan", or no number at all.
[[gnu::noinline]] ParseResult<double> ParseOther(std::string_view text, const char* p, const char* e, bool neg) {
  if (p == e || !(*p == '.' || IsDigit(*p) || *p == 'E' || *p == 'e')) {
    if (e - p == 3) {
      const std::string_view rest(p, 3);
      if (EqualsNoCase(rest, "inf")) {
        const double inf = std::numeric_limits<double>::infinity();
        return ParseResult<double>::Success(neg ? -inf : inf);
      }
      if (EqualsNoCase(rest, "nan")) return ParseResult<double>::Success(FromBits(0xFFF8000000000000ULL));
    }
    return InvalidFloat(text);
  }
  std::uint64_t s = 0;
  int scale = 0;  // value = S * 10^scale * 10^exponent
  long exponent = 0;
  if (!ScanNumber(p, e, s, scale, exponent)) return InvalidFloat(text);
  if (s == 0) return ParseResult<double>::Success(neg ? -0.0 : 0.0);
  long q = scale + exponent;
  if (q < -100000) q = -100000;
  if (q > 100000) q = 100000;
  const double value = NearestDouble(s, static_cast<int>(q));
  return ParseResult<double>::Success(neg ? -value : value);
}

// The trimmed text [p, e), "." as its decimal point.
inline ParseResult<double> ParseTrimmed(std::string_view text, const char* p, const char* e) {
  bool neg = false;
  if (p < e) {
    // Without a branch: either sign is as likely as none.
    const char c = *p;
    neg = c == '-';
    p += static_cast<int>(neg) | static_cast<int>(c == '+');
  }
  std::uint64_t s = 0;
  int scale = 0;
  if (ParseShort(p, e, s, scale)) {
    // Zero too: zero times a power of ten (here 10^-15..1) is zero.
    const double value = NearestDouble(s, scale);
    return ParseResult<double>::Success(neg ? -value : value);
  }
  return ParseOther(text, p, e, neg);
}

// A decimal separator other than ".", or a thousands separator that a
// convertible text could hold.
[[gnu::noinline]] ParseResult<double> ParseRealLocal(std::string_view text, char dec, char thousands) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  // The separator test looks at the text as given, before any trimming.
  if (thousands != dec && size != 0 && ThousandsNeedsSearch(thousands) && !(thousands == '.' && dec != '.') &&
      std::memchr(data, thousands, size) != nullptr) {
    return InvalidFloat(text);
  }
  std::size_t first_sep = std::string_view::npos;
  if (dec != '.' && size != 0) {
    if (std::memchr(data, '.', size) != nullptr) return InvalidFloat(text);
    const void* found = std::memchr(data, dec, size);
    if (found != nullptr) first_sep = static_cast<std::size_t>(static_cast<const char*>(found) - data);
  }

  // Control characters and blanks go from both ends; the first decimal
  // separator already reads as "." and so is never one of them.
  std::size_t begin = 0;
  std::size_t end = size;
  while (begin < end && begin != first_sep && static_cast<unsigned char>(data[begin]) <= 32) ++begin;
  while (end > begin && end - 1 != first_sep && static_cast<unsigned char>(data[end - 1]) <= 32) --end;
  if (end - begin >= kMaxText) return InvalidFloat(text);
  if (first_sep == std::string_view::npos) return ParseTrimmed(text, data + begin, data + end);
  // The separator is read as "." in a copy of the text.
  char copy[kMaxText];
  const std::size_t n = end - begin;
  CopyText(copy, data + begin, n);
  copy[first_sep - begin] = '.';
  return ParseTrimmed(text, copy, copy + n);
}

}  // namespace

ParseResult<double> ParseReal(std::string_view text) {
  const char dec = LocaleDecimalSeparator();
  const char thousands = LocaleThousandsSeparator();
  if (dec != '.' || (thousands != '.' && ThousandsNeedsSearch(thousands))) {
    return ParseRealLocal(text, dec, thousands);
  }
  // Control characters and blanks go from both ends.
  const char* p = text.data();
  const char* e = p + text.size();
  while (p < e && static_cast<unsigned char>(*p) <= 32) ++p;
  while (e > p && static_cast<unsigned char>(e[-1]) <= 32) --e;
  if (e - p >= static_cast<std::ptrdiff_t>(kMaxText)) return InvalidFloat(text);
  return ParseTrimmed(text, p, e);
}

}  // namespace nthroots
