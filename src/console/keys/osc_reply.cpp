/*
 * Recognises a colour answer at the front of the bytes. It scans from the start on each call and
 * keeps no state, so after a partial match the caller passes the same bytes again with the new
 * ones added. Once the number and its ';' are accepted, started stays set whatever the outcome.
 */
#include "console/keys/osc_reply.h"

#include "console/keys/key_codes.h"

namespace nthroots {
namespace {

constexpr char kEsc = static_cast<char>(control::kEsc);
constexpr char kBel = static_cast<char>(control::kBell);
constexpr char kStFinal = '\\';
constexpr int kMaxCommandDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

OscReply MatchOscReply(std::string_view bytes) {
  OscReply reply;
  if (bytes.size() < 2 || bytes[0] != kEsc || bytes[1] != ']') return reply;
  std::size_t i = 2;
  int command = 0;
  for (; i < bytes.size() && IsDigit(bytes[i]); ++i) {
    // A fifth digit ends the match with started unset, so command never passes 9999.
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
    if (c == kBel || c == kEsc) {
      if (c == kEsc) {
        if (i + 1 == bytes.size()) {
          reply.match = OscReply::Match::kPartial;
          return reply;
        }
        // An ESC without the backslash is left out of length, as it may begin the next key.
        if (bytes[i + 1] != kStFinal) break;
      }
      reply.match = OscReply::Match::kComplete;
      // A view into the caller's bytes, valid only as long as they are.
      reply.text = bytes.substr(text_start, i - text_start);
      reply.length = i + (c == kEsc ? 2 : 1);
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

}  // namespace nthroots
