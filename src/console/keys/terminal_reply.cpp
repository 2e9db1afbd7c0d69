#include "console/keys/terminal_reply.h"

#include <cstdint>

#include "console/keys/key_codes.h"

namespace nthroots {
namespace {

constexpr char kEsc = static_cast<char>(control::kEsc);
constexpr char kBel = static_cast<char>(control::kBell);
constexpr char kStFinal = '\\';
constexpr int kMaxCommandDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int kMaxChannelDigits = 4;
constexpr int kFirstExtendedEntry = 16;
constexpr std::size_t kMaxEntryDigits = 3;
constexpr int kHexBase = 16;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One channel of 1 to 4 hex digits, scaled to 0-255 (rounded).
std::optional<std::uint8_t> Channel(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxChannelDigits) return std::nullopt;
  long value = 0;
  long max = 0;
  for (char c : digits) {
    const int v = HexValue(c);
    if (v < 0) return std::nullopt;
    value = value * kHexBase + v;
    max = max * kHexBase + (kHexBase - 1);
  }
  return static_cast<std::uint8_t>((2 * value * 255 + max) / (2 * max));
}

// Takes the text up to `separator` (or all of it) off the front.
std::string_view NextField(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  const std::string_view field = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return field;
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A string reply ends with BEL, with ST (ESC \\) or, as rxvt-unicode ends
// it, with a bare ESC: the byte after an ESC tells which. The length of the
// end at bytes[i]; 0 when bytes[i] ends nothing; kEndNotYetKnown when an
// ESC is the last byte so far.
constexpr std::size_t kEndNotYetKnown = SIZE_MAX;
std::size_t ReplyEndAt(std::string_view bytes, std::size_t i) {
  if (bytes[i] == kBel) return 1;
  if (bytes[i] != kEsc) return 0;
  if (i + 1 == bytes.size()) return kEndNotYetKnown;
  return bytes[i + 1] == kStFinal ? 2 : 1;
}

}  // namespace

OscReply MatchOscReply(std::string_view bytes) {
  OscReply reply;
  if (bytes.size() < 2 || bytes[0] != kEsc || bytes[1] != ']') return reply;
  std::size_t i = 2;
  int command = 0;
  for (; i < bytes.size() && IsDigit(bytes[i]); ++i) {
    if (i - 2 >= kMaxCommandDigits) return reply;
    command = command * 10 + (bytes[i] - '0');
  }
  if (i == bytes.size()) {
    reply.match = OscReply::Match::kPartial;
    return reply;
  }
  // Only the answers asked for: other commands (a pasted window title) stay keys.
  if (i == 2 || bytes[i] != ';' || (command != kOscBackground && command != kOscPalette)) return reply;
  reply.started = true;
  reply.command = command;
  const std::size_t text_start = ++i;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (i >= kMaxColourReply) break;
    const std::size_t end = ReplyEndAt(bytes, i);
    if (end == kEndNotYetKnown) {
      reply.match = OscReply::Match::kPartial;
      return reply;
    }
    if (end != 0) {
      // An answer that its end would take past the limit is broken already,
      // so that no answer of more than kMaxColourReply bytes is ever taken.
      if (i + end > kMaxColourReply) break;
      reply.match = OscReply::Match::kComplete;
      reply.text = bytes.substr(text_start, i - text_start);
      reply.length = i + end;
      return reply;
    }
    if (c < 0x20 || c > 0x7E) break;
  }
  if (i == bytes.size() && i < kMaxColourReply) {
    reply.match = OscReply::Match::kPartial;
    return reply;
  }
  reply.length = i;  // broken: kNone
  return reply;
}


std::optional<Rgb> ParseColourText(std::string_view text) {
  std::string_view rest = text;
  const std::string_view form = NextField(rest, ':');
  const bool alpha = form == "rgba";
  if ((form != "rgb" && !alpha) || form.size() == text.size()) return std::nullopt;
  const auto r = Channel(NextField(rest, '/'));
  const auto g = Channel(NextField(rest, '/'));
  const std::string_view blue = alpha ? NextField(rest, '/') : rest;
  const auto b = Channel(blue);
  if (alpha && (!Channel(rest) || rest.find('/') != std::string_view::npos)) return std::nullopt;
  if (!alpha && blue.find('/') != std::string_view::npos) return std::nullopt;
  if (!r || !g || !b) return std::nullopt;
  return Rgb{*r, *g, *b};
}

ColourAnswer ReadColourAnswer(const OscReply& reply) {
  ColourAnswer answer;
  if (reply.match != OscReply::Match::kComplete) return answer;
  std::string_view text = reply.text;
  if (reply.command == kOscBackground) {
    answer.background = ParseColourText(text);
  } else if (reply.command == kOscPalette) {
    const std::string_view entry = NextField(text, ';');
    int index = 0;
    if (entry.empty() || entry.size() > kMaxEntryDigits) return answer;
    for (char c : entry) {
      if (!IsDigit(c)) return answer;
      index = index * 10 + (c - '0');
    }
    answer.palette256 = index >= kFirstExtendedEntry && ParseColourText(text).has_value();
  }
  return answer;
}

ColourDepth ColourDepthOf(std::string_view term, std::string_view colorterm, bool inside_tmux, bool palette256) {
  if (colorterm == "truecolor" || colorterm == "24bit" || Contains(term, "-direct")) return ColourDepth::kTrueColour;
  if (Contains(term, "256color") || inside_tmux || palette256) return ColourDepth::kIndexed;
  return ColourDepth::kBasic;
}

std::optional<int> BackgroundEntryOfColorFgBg(std::string_view value) {
  constexpr int kLastEntry = 255;
  const std::size_t at = value.rfind(';');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view field = value.substr(at + 1);
  if (field.empty() || field.size() > kMaxEntryDigits) return std::nullopt;
  int entry = 0;
  for (char c : field) {
    if (!IsDigit(c)) return std::nullopt;
    entry = entry * 10 + (c - '0');
  }
  if (entry > kLastEntry) return std::nullopt;
  return entry;
}

bool NamesXterm(std::string_view name) {
  static constexpr std::string_view kXterm = "xterm";
  for (std::size_t at = 0; at + kXterm.size() <= name.size(); ++at) {
    bool same = true;
    for (std::size_t k = 0; k < kXterm.size() && same; ++k) {
      const char c = name[at + k];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kXterm[k];
    }
    if (same) return true;
  }
  return false;
}

VersionReply MatchVersionReply(std::string_view bytes) {
  VersionReply reply;
  if (bytes.size() < kVersionReplyStart.size()) {
    if (kVersionReplyStart.substr(0, bytes.size()) == bytes) reply.match = OscReply::Match::kPartial;
    return reply;
  }
  if (bytes.substr(0, kVersionReplyStart.size()) != kVersionReplyStart) return reply;
  for (std::size_t i = kVersionReplyStart.size(); i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (i >= kMaxVersionReply) break;
    const std::size_t end = ReplyEndAt(bytes, i);
    if (end == kEndNotYetKnown) {
      reply.match = OscReply::Match::kPartial;
      return reply;
    }
    if (end != 0) {
      reply.match = OscReply::Match::kComplete;
      reply.name = bytes.substr(kVersionReplyStart.size(), i - kVersionReplyStart.size());
      reply.length = i + end;
      return reply;
    }
    if (c < 0x20 || c > 0x7E) {
      reply.length = i;  // broken
      return reply;
    }
  }
  if (bytes.size() < kMaxVersionReply) {
    reply.match = OscReply::Match::kPartial;
  } else {
    reply.length = kMaxVersionReply;
  }
  return reply;
}

TerminalReplies SplitTerminalReplies(std::string_view bytes) {
  static constexpr std::string_view kReplyStart = "\x1b[?";
  TerminalReplies result;
  // A reply cut off at the end: its bytes stay with the keys, counted.
  const auto cut_here = [&](std::string_view rest) {
    result.keys.append(rest);
    result.cut = true;
    result.cut_keys = rest.size();
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b') {
      result.keys.push_back(bytes[i++]);
      continue;
    }
    const std::string_view rest = bytes.substr(i);
    if (rest.size() > 1 && rest[1] == 'P') {
      const VersionReply reply = MatchVersionReply(rest);
      if (reply.match == OscReply::Match::kComplete) {
        result.answered = true;
        if (!result.attributes) result.xterm = NamesXterm(reply.name);
        i += reply.length;
        continue;
      }
      if (reply.match == OscReply::Match::kPartial) {
        result.cut = true;  // no key sends ESC P > |: nothing of it is kept
        break;
      }
      if (reply.length > 0) {  // a broken answer: dropped up to the byte that broke it
        i += reply.length;
        continue;
      }
    }
    if (rest.size() > 1 && rest[1] == ']') {
      const OscReply reply = MatchOscReply(rest);
      if (reply.match == OscReply::Match::kComplete) {
        // As with the protocol reply, only answers ahead of the attributes count.
        const ColourAnswer answer = ReadColourAnswer(reply);
        result.answered = true;
        if (!result.attributes) {
          if (answer.background) result.background = answer.background;
          result.palette256 = result.palette256 || answer.palette256;
        }
        i += reply.length;
        continue;
      }
      if (reply.match == OscReply::Match::kPartial) {
        // The rest is still on its way. Left with the keys: ESC ] and digits
        // alone may be typed, and the key decoder drops a begun answer whole
        // however late its rest arrives.
        cut_here(rest);
        break;
      }
      if (reply.started) {  // a broken answer: dropped up to the byte that broke it
        i += reply.length;
        continue;
      }
      result.keys.push_back(bytes[i++]);
      continue;
    }
    if (rest.size() < kReplyStart.size() && kReplyStart.substr(0, rest.size()) == rest) {
      // ESC or ESC [ at the end: a reply may follow, or it was typed.
      cut_here(rest);
      break;
    }
    if (rest.substr(0, kReplyStart.size()) != kReplyStart) {
      result.keys.push_back(bytes[i++]);
      continue;
    }
    std::size_t j = i + kReplyStart.size();
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j == bytes.size()) {
      // No key sends CSI ?: this is the start of a reply.
      result.cut = true;
      break;
    }
    if (!IsFinalByte(bytes[j])) {
      result.keys.append(bytes.substr(i, j - i));
      i = j;
      continue;
    }
    if (bytes[j] == 'u') {
      result.answered = true;
      if (!result.attributes) result.protocol = true;
    } else if (bytes[j] == 'c') {
      result.answered = true;
      result.attributes = true;
    } else {
      result.keys.append(bytes.substr(i, j + 1 - i));
    }
    i = j + 1;
  }
  return result;
}

}  // namespace nthroots
