#pragma once
// A reader of the program's number and complex-number texts, written for the
// tests alone: it checks the shape of every number as the display rules
// describe it and gives back its value, so that results can be judged by
// arithmetic instead of by the program's own code.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nthroots::testing {

/// A number as written. Finite: (negative ? -1 : 1) * 0.digits * 10^exponent,
/// digits without leading or trailing zeros (empty for zero, which is never
/// negative here).
struct DecimalText {
  enum class Kind { kFinite, kPlusInf, kMinusInf, kNan };
  Kind kind = Kind::kFinite;
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool operator==(const DecimalText&) const = default;
  bool Finite() const { return kind == Kind::kFinite; }
  bool IsZero() const { return Finite() && digits.empty(); }

  /// The value in long double (its error is far below any tolerance used).
  long double Value() const {
    if (kind == Kind::kPlusInf) return __builtin_huge_vall();
    if (kind == Kind::kMinusInf) return -__builtin_huge_vall();
    if (kind == Kind::kNan) return __builtin_nanl("");
    long double mantissa = 0;
    int used = 0;
    for (char c : digits) {
      if (used == 21) break;
      mantissa = mantissa * 10 + (c - '0');
      ++used;
    }
    int scale = exponent - used;
    long double value = mantissa;
    for (; scale > 0; --scale) value *= 10;
    for (; scale < 0; ++scale) value /= 10;
    return negative ? -value : value;
  }

  /// Readable form for failure messages.
  std::string Show() const {
    switch (kind) {
      case Kind::kPlusInf: return "+Inf";
      case Kind::kMinusInf: return "-Inf";
      case Kind::kNan: return "Nan";
      case Kind::kFinite: break;
    }
    if (digits.empty()) return "0";
    std::string s = negative ? "-0." : "0.";
    s += digits;
    s += "e";
    s += std::to_string(exponent);
    return s;
  }
};

namespace number_text_detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Normalises sign, digit string and decimal point position (count of digits
// before the point) into a DecimalText.
inline DecimalText Normalise(bool negative, std::string digits, long point) {
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  point -= static_cast<long>(lead);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  DecimalText d;
  if (digits.empty()) return d;
  d.negative = negative;
  d.digits = std::move(digits);
  d.exponent = static_cast<int>(point);
  return d;
}

}  // namespace number_text_detail

/// Reads one number token at text[*at]: "+Inf", "-Inf", "Nan", or
/// "-"? digits (separator digits)? ("E" "-"? digits)?, at least one digit in
/// front of any exponent. Moves *at past it; nullopt when there is none.
inline std::optional<std::string> ScanNumber(std::string_view text, std::size_t* at, char sep) {
  using number_text_detail::IsDigit;
  const std::size_t start = *at;
  for (std::string_view special : {"+Inf", "-Inf", "Nan"}) {
    if (text.substr(start, special.size()) == special) {
      *at = start + special.size();
      return std::string(special);
    }
  }
  std::size_t p = start;
  if (p < text.size() && text[p] == '-') ++p;
  std::size_t digits = 0;
  while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  if (p < text.size() && text[p] == sep) {
    ++p;
    while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (p < text.size() && text[p] == 'E') {
    std::size_t q = p + 1;
    if (q < text.size() && (text[q] == '-' || text[q] == '+')) ++q;
    std::size_t exp_digits = 0;
    while (q < text.size() && IsDigit(text[q])) ++q, ++exp_digits;
    if (exp_digits > 0) p = q;
  }
  *at = p;
  return std::string(text.substr(start, p - start));
}

/// The value of a whole token as ScanNumber finds it.
inline std::optional<DecimalText> ReadDecimal(std::string_view token, char sep) {
  using number_text_detail::IsDigit;
  if (token == "+Inf") return DecimalText{DecimalText::Kind::kPlusInf, false, {}, 0};
  if (token == "-Inf") return DecimalText{DecimalText::Kind::kMinusInf, false, {}, 0};
  if (token == "Nan") return DecimalText{DecimalText::Kind::kNan, false, {}, 0};
  std::size_t p = 0;
  bool negative = false;
  if (p < token.size() && token[p] == '-') negative = true, ++p;
  std::string digits;
  long point = 0;
  while (p < token.size() && IsDigit(token[p])) digits += token[p++], ++point;
  if (p < token.size() && token[p] == sep) {
    ++p;
    while (p < token.size() && IsDigit(token[p])) digits += token[p++];
  }
  if (digits.empty()) return std::nullopt;
  if (p < token.size() && token[p] == 'E') {
    ++p;
    bool exp_negative = false;
    if (p < token.size() && (token[p] == '-' || token[p] == '+')) exp_negative = token[p++] == '-';
    long exp = 0;
    bool any = false;
    while (p < token.size() && IsDigit(token[p])) {
      if (exp < 100000) exp = exp * 10 + (token[p] - '0');
      ++p;
      any = true;
    }
    if (!any) return std::nullopt;
    point += exp_negative ? -exp : exp;
  }
  if (p != token.size()) return std::nullopt;
  return number_text_detail::Normalise(negative, std::move(digits), point);
}

/// Empty when token has the general form (at most 15 significant digits, no
/// trailing zeros, plain notation exactly for powers of ten -5 to 14, an
/// exponent with "-" only and no leading zeros, "0" for zero); otherwise what
/// is wrong.
inline std::string GeneralShapeError(std::string_view token, char sep) {
  using number_text_detail::IsDigit;
  if (token == "+Inf" || token == "-Inf" || token == "Nan") return {};
  const auto value = ReadDecimal(token, sep);
  if (!value) return "not a number";
  if (value->IsZero()) return token == "0" ? std::string() : "zero not written as 0";
  if (value->digits.size() > 15) return "more than 15 significant digits";
  std::string_view body = token;
  if (body[0] == '-') body.remove_prefix(1);
  const std::size_t e = body.find('E');
  std::string_view mantissa = body.substr(0, e);
  const std::size_t s = mantissa.find(sep);
  std::string_view int_part = mantissa.substr(0, s);
  if (s != std::string_view::npos) {
    std::string_view frac = mantissa.substr(s + 1);
    if (frac.empty() || frac.back() == '0') return "fraction empty or with trailing zeros";
  }
  const int power = value->exponent - 1;
  const bool plain = power >= -5 && power <= 14;
  if (e == std::string_view::npos) {
    if (!plain) return "plain notation outside powers -5..14";
    if (power < 0 && int_part != "0") return "no single 0 before the separator";
    if (power >= 0 && int_part[0] == '0') return "leading zero";
    return {};
  }
  if (plain) return "exponent notation inside powers -5..14";
  if (int_part.size() != 1 || int_part[0] == '0') return "mantissa not one nonzero digit";
  std::string_view exp = body.substr(e + 1);
  if (exp.empty() || exp[0] == '+') return "exponent with +";
  if (exp[0] == '-') exp.remove_prefix(1);
  if (exp.empty() || exp[0] == '0') return "exponent with a leading zero";
  for (char c : exp) {
    if (!IsDigit(c)) return "exponent not decimal";
  }
  return {};
}

/// Empty when token has the fixed form with exactly d decimals ("-" only on
/// a nonzero text, no leading zeros), or is the exponent text of a long
/// value ("1.2E+249") or a special text; otherwise what is wrong.
inline std::string FixedShapeError(std::string_view token, int d, char sep) {
  using number_text_detail::IsDigit;
  if (token == "+Inf" || token == "-Inf" || token == "Nan") return {};
  std::string_view body = token;
  const bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  if (body.size() >= 6 && body.find("E+") == 3 && IsDigit(body[0]) && body[1] == sep && IsDigit(body[2])) {
    return body[0] == '0' ? "exponent text with a zero first digit" : std::string();
  }
  const std::size_t s = body.find(sep);
  std::string_view int_part = body.substr(0, s);
  if (int_part.empty()) return "no integer part";
  for (char c : int_part) {
    if (!IsDigit(c)) return "integer part not decimal";
  }
  if (int_part.size() > 1 && int_part[0] == '0') return "leading zero";
  bool nonzero = int_part.find_first_not_of('0') != std::string_view::npos;
  if (d == 0) {
    if (s != std::string_view::npos) return "a separator with no decimals";
  } else {
    if (s == std::string_view::npos) return "no separator";
    std::string_view frac = body.substr(s + 1);
    if (frac.size() != static_cast<std::size_t>(d)) return "not exactly the digits' decimals";
    for (char c : frac) {
      if (!IsDigit(c)) return "fraction not decimal";
      if (c != '0') nonzero = true;
    }
  }
  if (negative && !nonzero) return "minus on a zero text";
  return {};
}

/// A typed decimal answer ("-12.5", ".5", "5.", "+3", "-.") rounded half
/// away from zero to d decimals: what the display shows for it.
inline DecimalText RoundTyped(std::string_view typed, int d, char sep) {
  using number_text_detail::IsDigit;
  std::size_t p = 0;
  bool negative = false;
  if (p < typed.size() && (typed[p] == '-' || typed[p] == '+')) negative = typed[p++] == '-';
  std::string digits;
  long point = 0;
  while (p < typed.size() && IsDigit(typed[p])) digits += typed[p++], ++point;
  if (p < typed.size() && typed[p] == sep) ++p;
  while (p < typed.size() && IsDigit(typed[p])) digits += typed[p++];
  // Keep the digits up to the d-th decimal; the first dropped one rounds.
  const long keep = point + d;
  if (keep < 0) return {};
  if (static_cast<std::size_t>(keep) < digits.size()) {
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      long i = keep - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++point;
      }
    }
  }
  return number_text_detail::Normalise(negative, std::move(digits), point);
}

/// A complex number's text after its label, read in its form.
struct ComplexParts {
  std::string a_text, b_text;  // the tokens as shown ("" where a part is left out)
  DecimalText a, b;            // A' and B' (modulus and angle in the r, T forms)
};

/// Reads the text of a complex number in form ("standard", "Cartesian",
/// "polar", "exponential") shown with digits decimals, checking every token's
/// shape and the sign column. Empty on success, else what is wrong.
inline std::string ReadComplexText(std::string_view text, std::string_view form, int digits, char sep,
                                   ComplexParts* out) {
  ComplexParts parts;
  if (text.empty()) return "empty";
  const bool blank = text[0] == ' ';
  std::string_view rest = text.substr(blank ? 1 : 0);
  std::size_t at = 0;
  auto take = [&](std::string_view literal) {
    if (rest.substr(at, literal.size()) != literal) return false;
    at += literal.size();
    return true;
  };
  auto number = [&](std::string* token) {
    auto t = ScanNumber(rest, &at, sep);
    if (!t) return false;
    *token = *t;
    return true;
  };
  auto general = [&](const std::string& token, DecimalText* value, const char* what) -> std::string {
    if (auto e = GeneralShapeError(token, sep); !e.empty()) return std::string(what) + " \"" + token + "\": " + e;
    *value = *ReadDecimal(token, sep);
    return {};
  };
  std::string error;
  if (form == "standard") {
    if (rest == "0") {
      parts.a_text = "0";
    } else if (rest == "i" || rest == "-i") {
      parts.b_text = std::string(rest.substr(0, rest.size() - 1));
      parts.b = *ReadDecimal("1", sep);
      parts.b.negative = rest[0] == '-';
    } else {
      std::string first;
      if (!number(&first)) return "no number at the start";
      if (at == rest.size()) {
        parts.a_text = first;
        if (!(error = general(first, &parts.a, "real part")).empty()) return error;
        if (parts.a.IsZero()) return "a zero real part written alone";
      } else if (at + 1 == rest.size() && rest[at] == 'i') {
        // No real part: the imaginary part with its own sign.
        parts.b_text = first;
        if (!(error = general(first, &parts.b, "imaginary part")).empty()) return error;
        if (parts.b.IsZero()) return "a zero imaginary part written";
        if (first == "1" || first == "-1") return "a unit imaginary part written as a number";
      } else {
        parts.a_text = first;
        if (!(error = general(first, &parts.a, "real part")).empty()) return error;
        if (parts.a.IsZero()) return "a zero real part written";
        bool minus = false;
        if (take(" - ")) {
          minus = true;
        } else if (!take(" + ")) {
          return "no \" + \" or \" - \" after the real part";
        }
        if (rest.substr(at) == "i") {
          parts.b = *ReadDecimal("1", sep);
        } else {
          std::string second;
          if (!number(&second) || !take("i") || at != rest.size()) return "imaginary part not a number and i";
          if (second[0] == '-') return "a minus after the operator";
          if (second == "1") return "a unit imaginary part written as a number";
          parts.b_text = second;
          if (!(error = general(second, &parts.b, "imaginary part")).empty()) return error;
          if (parts.b.IsZero()) return "a zero imaginary part written";
        }
        parts.b.negative = parts.b.negative != minus;
        if (parts.b.kind == DecimalText::Kind::kPlusInf && minus) parts.b.kind = DecimalText::Kind::kMinusInf;
      }
    }
  } else if (form == "Cartesian") {
    std::string second;
    if (!number(&parts.a_text)) return "no real part";
    bool minus = false;
    if (take(" - ")) {
      minus = true;
    } else if (!take(" + ")) {
      return "no \" + \" or \" - \"";
    }
    if (!number(&second) || !take("i") || at != rest.size()) return "imaginary part not a number and i";
    if (second[0] == '-') return "a minus after the operator";
    parts.b_text = second;
    if (!(error = general(parts.a_text, &parts.a, "real part")).empty()) return error;
    if (!(error = general(second, &parts.b, "imaginary part")).empty()) return error;
    if (minus && parts.b.IsZero()) return "\" - \" before a zero";
    parts.b.negative = parts.b.negative != minus;
    if (parts.b.kind == DecimalText::Kind::kPlusInf && minus) parts.b.kind = DecimalText::Kind::kMinusInf;
  } else if (form == "polar") {
    std::string cos_angle, sin_angle;
    if (!number(&parts.a_text) || !take("[cos(") || !number(&cos_angle) || !take(") + sin(") ||
        !number(&sin_angle) || !take(")i]") || at != rest.size()) {
      return "not r[cos(T) + sin(T)i]";
    }
    if (cos_angle != sin_angle) return "different angles in cos and sin";
    if (!(error = general(parts.a_text, &parts.a, "modulus")).empty()) return error;
    if (auto e = FixedShapeError(cos_angle, digits, sep); !e.empty()) return "angle \"" + cos_angle + "\": " + e;
    parts.b_text = cos_angle;
    parts.b = *ReadDecimal(cos_angle, sep);
  } else if (form == "exponential") {
    if (!number(&parts.a_text) || !take("e^") || !number(&parts.b_text) || !take("i") || at != rest.size()) {
      return "not re^Ti";
    }
    if (!(error = general(parts.a_text, &parts.a, "modulus")).empty()) return error;
    if (!(error = general(parts.b_text, &parts.b, "angle")).empty()) return error;
  } else {
    return "unknown form";
  }
  // Sign column: a blank in front exactly when the first component is >= 0.
  const bool first_not_negative =
      parts.a.kind == DecimalText::Kind::kPlusInf || (parts.a.Finite() && !parts.a.negative);
  if (blank != first_not_negative) return "sign column wrong";
  if (out) *out = std::move(parts);
  return {};
}

/// Splits text into lines at "\n" (the last piece is kept even when empty).
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

/// "Root k: " with the extra blank when n >= 10 and k < 10.
inline std::string RootLabel(std::int64_t k, std::int64_t n) {
  std::string label = "Root " + std::to_string(k) + ": ";
  if (n >= 10 && k < 10) label += ' ';
  return label;
}

}  // namespace nthroots::testing
