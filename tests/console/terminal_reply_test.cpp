/*
 * Checks how colour and attribute replies sent by a terminal are told apart from typed keys, from
 * a single text up to the whole key stream. `MatchOscReply` measures an answer at the front of
 * some bytes, `ReadColourAnswer` turns the match into a background or a palette flag, and
 * `ParseColourText` scales the channels. `SplitTerminalReplies` applies this to start-up input and
 * leaves the keys behind, while `KeyDecoder` has to swallow answers that arrive later. Cases sit
 * in tables, and the start-up test feeds what the splitter leaves into a decoder, so the two must
 * agree on where an answer begins and ends.
 */
#include "console/keys/terminal_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keys/key_decode.h"

namespace nthroots {
namespace {

using Match = OscReply::Match;

// A channel's digit count sets its full scale, and the result is rounded to the nearest of 0 to
// 255: one digit is divided by 15, two by 255, three by 4095, four by 65535. So "8" gives 8 * 255
// / 15 = 136, while "80" gives 128, and "333" gives 819 * 255 / 4095 = 51.
TEST(ColourText, EveryChannelWidthAndTheBrokenForms) {
  struct Case {
    const char* text;
    std::optional<Rgb> rgb;
  };
  // The form with "rgba:" needs exactly four channels and drops the fourth; "rgb:" needs exactly
  // three. Channels are one to four hex digits and nothing else, so a sign or a space, which the C
  // number functions would accept, refuses the whole text. The prefix must be lower case, though
  // the digits may be either.
  const Case cases[] = {
      {"rgb:ffff/ffff/ffff", Rgb{255, 255, 255}},
      {"rgb:0000/0000/0000", Rgb{0, 0, 0}},
      {"rgb:f/8/0", Rgb{255, 136, 0}},             // 8/15 of 255
      {"rgb:ff/80/00", Rgb{255, 128, 0}},
      {"rgb:fff/800/000", Rgb{255, 128, 0}},       // 2048/4095 of 255 = 127.53
      {"rgb:ffff/8000/0000", Rgb{255, 128, 0}},    // 32768/65535 of 255 = 127.50
      {"rgb:ffff/7fff/0000", Rgb{255, 127, 0}},    // 32767/65535 of 255 = 127.498
      {"rgb:FDFD/F6F6/E3E3", Rgb{0xFD, 0xF6, 0xE3}},
      {"rgb:c0c0/c0c0/c0c0", Rgb{0xC0, 0xC0, 0xC0}},  // tmux 3.3a, window-style bg=white
      {"rgb:1/22/333", Rgb{17, 34, 51}},           // widths may differ
      {"rgba:ffff/ffff/ffff/8000", Rgb{255, 255, 255}},
      {"rgb:", std::nullopt},
      {"rgb:ff/ff", std::nullopt},
      {"rgb:ff/ff/", std::nullopt},
      {"rgb:/ff/ff", std::nullopt},
      {"rgb:ff/ff/ff/ff", std::nullopt},
      {"rgb:fffff/0/0", std::nullopt},
      {"rgb:gg/0/0", std::nullopt},
      {"rgb:-1/0/0", std::nullopt},
      {"rgb: f/0/0", std::nullopt},
      {"rgba:ff/ff/ff", std::nullopt},
      {"rgba:ff/ff/ff/ff/ff", std::nullopt},
      {"#ffffff", std::nullopt},
      {"RGB:ff/ff/ff", std::nullopt},
      {"white", std::nullopt},
      {"", std::nullopt},
  };
  // A refused text must stay distinct from black: an empty optional does not equal `Rgb{0, 0, 0}`.
  for (const Case& c : cases) EXPECT_EQ(ParseColourText(c.text), c.rgb) << c.text;
}

TEST(ColourAnswers, MatchedWholeInPiecesOrBroken) {
  struct Case {
    const char* name;
    std::string bytes;
    Match match;
    // Turns true once the ";" after 11 or 4 has been read, and stays true if the answer then
    // breaks. Until then the bytes could still be keys, so "ESC ] 1 1" is partial but not started.
    bool started;
    // Bytes to take off the front, with the terminator included; zero while partial or when no
    // answer began. A bare ESC that ends an answer is counted too: "ESC ]11;rgb:f" is 10 bytes and
    // the ESC makes 11. A byte that breaks an answer is not counted, so the "\r" case stops at 10
    // and leaves the "\r" to be read.
    std::size_t length;
    std::string text;
  };
  const std::string st = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
  // The limit covers the whole reply. "ESC ]11;" takes 5 bytes and BEL one, leaving
  // `kMaxColourReply - 6` for the text; ST takes two, leaving one less. With the longer text an
  // ESC lands on the last allowed byte: still partial alone, complete if another byte than a
  // backslash follows, but broken if the backslash does, since ST would then end one byte past the
  // limit.
  const Case cases[] = {
      {"ST", st + "abc", Match::kComplete, true, st.size(), "rgb:ffff/ffff/ffff"},
      {"BEL", "\x1b]11;rgb:0/0/0\x07x", Match::kComplete, true, 15, "rgb:0/0/0"},
      {"palette entry", "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\", Match::kComplete, true, 28,
       "255;rgb:eeee/eeee/eeee"},
      {"ESC ] alone", "\x1b]", Match::kPartial, false, 0, ""},
      {"digits", "\x1b]11", Match::kPartial, false, 0, ""},
      {"up to the ;", "\x1b]11;", Match::kPartial, true, 0, ""},
      {"up to the ESC of ST", "\x1b]11;rgb:f/f/f\x1b", Match::kPartial, true, 0, ""},
      {"broken by a control byte", "\x1b]11;rgb:f\r1", Match::kNone, true, 10, ""},
      {"ended by a bare ESC (rxvt)", "\x1b]11;rgb:f/f/f\x1b\x1b[?1;2c", Match::kComplete, true, 15, "rgb:f/f/f"},
      {"a bare ESC before a key", "\x1b]11;rgb:f\x1b[A", Match::kComplete, true, 11, "rgb:f"},
      {"too long", "\x1b]11;" + std::string(100, 'f'), Match::kNone, true, kMaxColourReply, ""},
      // At the limit: ended by BEL or by ST within it, or broken where ST
      // would end past it (then no longer waited for).
      {"longest with BEL", "\x1b]11;" + std::string(kMaxColourReply - 6, 'f') + "\x07", Match::kComplete, true,
       kMaxColourReply, std::string(kMaxColourReply - 6, 'f')},
      {"longest with ST", "\x1b]11;" + std::string(kMaxColourReply - 7, 'f') + "\x1b\\", Match::kComplete, true,
       kMaxColourReply, std::string(kMaxColourReply - 7, 'f')},
      {"ST one past the limit", "\x1b]11;" + std::string(kMaxColourReply - 6, 'f') + "\x1b\\", Match::kNone, true,
       kMaxColourReply - 1, ""},
      {"its ESC at the limit waits: a bare ESC ends it there", "\x1b]11;" + std::string(kMaxColourReply - 6, 'f') + "\x1b",
       Match::kPartial, true, 0, ""},
      {"longest with a bare ESC", "\x1b]11;" + std::string(kMaxColourReply - 6, 'f') + "\x1bx", Match::kComplete,
       true, kMaxColourReply, std::string(kMaxColourReply - 6, 'f')},
      {"other commands are not answers", "\x1b]0;title\x07", Match::kNone, false, 0, ""},
      {"ESC ] and a letter", "\x1b]a", Match::kNone, false, 0, ""},
      {"ESC ] ;", "\x1b];", Match::kNone, false, 0, ""},
      {"not ESC ]", "\x1b[11;", Match::kNone, false, 0, ""},
  };
  for (const Case& c : cases) {
    const OscReply r = MatchOscReply(c.bytes);
    EXPECT_EQ(r.match, c.match) << c.name;
    EXPECT_EQ(r.started, c.started) << c.name;
    EXPECT_EQ(r.length, c.length) << c.name;
    // The text is compared for complete answers only; for the other results these cases promise
    // nothing about it.
    if (c.match == Match::kComplete) {
      EXPECT_EQ(r.text, c.text) << c.name;
    }
  }
  // Every cut of a complete answer waits for more.
  for (std::size_t n = 2; n < st.size(); ++n) EXPECT_EQ(MatchOscReply(st.substr(0, n)).match, Match::kPartial) << n;
}

// A background needs a readable colour, so "transparent" gives none. The palette flag needs an
// entry beyond the 16 basic ones plus a readable colour: 16 and 255 count, while 11, 2555 and an
// echoed "?" do not.
TEST(ColourAnswers, WhatAnAnswerTells) {
  struct Case {
    std::string bytes;
    std::optional<Rgb> background;
    bool palette256;
  };
  const Case cases[] = {
      {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\", Rgb{255, 255, 255}, false},
      {"\x1b]11;transparent\x1b\\", std::nullopt, false},
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\", std::nullopt, true},
      {"\x1b]4;16;rgb:0/0/0\x07", std::nullopt, true},
      {"\x1b]4;11;rgb:ffff/ffff/0000\x1b\\", std::nullopt, false},  // a basic entry says nothing
      {"\x1b]4;255;?\x1b\\", std::nullopt, false},
      {"\x1b]4;2555;rgb:0/0/0\x1b\\", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const ColourAnswer a = ReadColourAnswer(MatchOscReply(c.bytes));
    // `substr(1)` drops the leading ESC so that a failure message does not send a live control
    // sequence to the terminal. It needs a non-empty string, which each row supplies.
    EXPECT_EQ(a.background, c.background) << c.bytes.substr(1);
    EXPECT_EQ(a.palette256, c.palette256) << c.bytes.substr(1);
  }
}

// The strongest clue wins: "xterm-256color" is indexed by its name, yet true colour once the
// second argument says "24bit". A plain "xterm" is basic until the palette answer lifts it to
// indexed, and the tmux flag does the same for "screen".
TEST(ColourAnswers, DepthFromTheEnvironmentAndThePaletteAnswer) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool tmux, palette256;
    ColourDepth depth;
  };
  const Case cases[] = {
      {"xterm-kitty", "truecolor", false, false, ColourDepth::kTrueColour},
      {"xterm-256color", "24bit", false, false, ColourDepth::kTrueColour},
      {"xterm-direct", "", false, false, ColourDepth::kTrueColour},
      {"xterm-256color", "", false, false, ColourDepth::kIndexed},
      {"screen", "", true, false, ColourDepth::kIndexed},
      {"xterm", "", false, true, ColourDepth::kIndexed},  // Debian's xterm answers entry 255
      {"xterm", "", false, false, ColourDepth::kBasic},
      {"linux", "", false, false, ColourDepth::kBasic},
      {"", "", false, false, ColourDepth::kBasic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourDepthOf(c.term, c.colorterm, c.tmux, c.palette256), c.depth) << c.term << " " << c.colorterm;
  }
}

// What xterm answers to the start-up queries (seen with xterm 379 on a white
// background), and what kitty answers (black, with its keyboard protocol).
constexpr char kXtermAnswers[] =
    "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// The keyboard protocol reply "ESC [?0u" comes before the attributes reply, as it must in order to
// count.
constexpr char kKittyAnswers[] =
    "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?0u\x1b[?62;c";

// The attributes reply closes the exchange: a protocol reply after it is still removed from the
// keys but no longer sets its flag. What is not a reply keeps its order, so "a", reply, "b",
// reply, "c" leaves "abc".
TEST(TerminalReplies, RepliesAreTakenOutAndKeysKept) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
    // `cut` means the bytes stop where a reply could still be under way. It can be set even when
    // everything left is kept as keys.
    bool protocol, attributes, cut;
  };
  // What happens to a cut tail depends on whether a person could have typed it. ESC and "ESC ["
  // stay with the keys, but from "ESC [?" on the tail is dropped, so "x" followed by "ESC [?62;"
  // leaves just "x".
  const Case cases[] = {
      {"nothing", "", "", false, false, false},
      {"keys only", "12\r", "12\r", false, false, false},
      {"protocol then attributes", "\x1b[?0u\x1b[?62;c", "", true, true, false},
      {"attributes alone", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "", false, true, false},
      {"protocol reply after attributes does not count", "\x1b[?62;c\x1b[?0u", "", false, true, false},
      {"keys between and around", "a\x1b[?0ub\x1b[?62;cc", "abc", true, true, false},
      {"key sequences stay", "\x1b[A\x1bOP\x1b[1;5D\x1b[?1;2c", "\x1b[A\x1bOP\x1b[1;5D", false, true, false},
      {"Esc before a reply", "\x1b\x1b[?0u", "\x1b", true, false, false},
      {"cut inside a reply is dropped", "x\x1b[?62;", "x", false, false, true},
      {"cut after CSI ?", "\x1b[?", "", false, false, true},
      {"Esc at the end may be typed", "x\x1b", "x\x1b", false, false, true},
      {"ESC [ at the end may be typed", "\x1b[", "\x1b[", false, false, true},
      {"other CSI ? sequences are not replies", "\x1b[?25h", "\x1b[?25h", false, false, false},
      {"a stray byte ends a would-be reply", "\x1b[?1\x05", "\x1b[?1\x05", false, false, false},
  };
  for (const Case& c : cases) {
    const TerminalReplies r = SplitTerminalReplies(c.bytes);
    EXPECT_EQ(r.keys, c.keys) << c.name;
    EXPECT_EQ(r.protocol, c.protocol) << c.name;
    EXPECT_EQ(r.attributes, c.attributes) << c.name;
    EXPECT_EQ(r.cut, c.cut) << c.name;
  }
}

// Unlike a cut "ESC [?" reply, a cut colour answer stays in the keys, because the decoder must see
// its start to recognise the rest. Colour answers after the attributes reply are removed without
// being counted, as with the protocol reply.
TEST(ColourAnswers, TakenOutOfTheStartUpReplies) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
    std::optional<Rgb> background;
    bool palette256, attributes, cut;
  };
  // A literal is split after "\x07" where a hex digit such as "b" follows, since the escape would
  // otherwise take that digit as part of its own number.
  const Case cases[] = {
      {"xterm", kXtermAnswers, "", Rgb{255, 255, 255}, true, true, false},
      {"kitty", kKittyAnswers, "", Rgb{0, 0, 0}, true, true, false},
      {"tmux 3.3a, default style", "\x1b[?1;2c", "", std::nullopt, false, true, false},
      {"tmux 3.3a, window-style bg=white", "\x1b]11;rgb:c0c0/c0c0/c0c0\x1b\\\x1b[?1;2c", "",
       Rgb{0xC0, 0xC0, 0xC0}, false, true, false},
      {"keys around", "a\x1b]11;rgb:f/f/f\x07" "b\x1b[?1;2c", "ab", Rgb{255, 255, 255}, false, true, false},
      {"an answer after the attributes does not count", "\x1b[?1;2c\x1b]11;rgb:f/f/f\x07", "", std::nullopt, false,
       true, false},
      // Left for the key decoder, which waits for the rest and drops it whole.
      {"cut inside an answer", "\x1b]11;rgb:ff", "\x1b]11;rgb:ff", std::nullopt, false, false, true},
      {"ESC ] at the end may be Alt+]", "x\x1b]", "x\x1b]", std::nullopt, false, false, true},
      {"Alt+] typed", "\x1b]x\x1b[?1;2c", "\x1b]x", std::nullopt, false, true, false},
      {"a pasted title stays keys", "\x1b]0;t\x07\x1b[?1;2c", "\x1b]0;t\x07", std::nullopt, false, true, false},
      {"a broken answer is dropped up to the byte that broke it", "\x1b]11;rgb:f\r\x1b[?1;2c", "\r", std::nullopt,
       false, true, false},
  };
  for (const Case& c : cases) {
    const TerminalReplies r = SplitTerminalReplies(c.bytes);
    EXPECT_EQ(r.keys, c.keys) << c.name;
    EXPECT_EQ(r.background, c.background) << c.name;
    EXPECT_EQ(r.palette256, c.palette256) << c.name;
    EXPECT_EQ(r.attributes, c.attributes) << c.name;
    EXPECT_EQ(r.cut, c.cut) << c.name;
  }
  // Read in pieces (the bytes so far are split again after every read): a
  // cut asks for the longer wait, and what it leaves with the keys is only
  // the cut-off answer itself, which the key decoder takes as no key at all.
  const std::string all = kXtermAnswers;
  // The loop stops one byte short of the whole, so the final "c" of the attributes reply is
  // missing from every piece and the flag must stay false.
  for (std::size_t n = 1; n < all.size(); ++n) {
    const TerminalReplies r = SplitTerminalReplies(all.substr(0, n));
    EXPECT_FALSE(r.attributes) << n;
    // Nothing is left when the cut falls between two answers or inside the "ESC [?" reply, so
    // there is no held-back start to hand to a decoder.
    if (r.keys.empty()) continue;
    EXPECT_TRUE(r.cut) << n;
    // The leftover must be the very end of the piece, with earlier answers gone. The first answer
    // is 25 bytes long, so at n = 30 the keys are the 5 bytes "ESC ]4;2" from offset 25.
    EXPECT_EQ(r.keys, all.substr(n - r.keys.size(), r.keys.size())) << n;
    KeyDecoder decoder;
    const std::string late = r.keys + all.substr(n);  // the rest arrives after the wait
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(late.data()), late.size());
    // Passing true tells the decoder that input has gone quiet, so it must settle what it can.
    // Even then the late answers, including the attributes reply, may yield no key and leave no
    // bytes behind.
    EXPECT_FALSE(decoder.Next(true).has_value()) << n << ": " << r.keys.substr(1);
    EXPECT_TRUE(decoder.Empty()) << n;
  }
}

// The decoder's view: an answer that comes after the start-up wait, whole,
// in pieces, or in pieces with quiet waits between them, gives no key.
std::vector<std::string> Keys(const std::vector<std::string>& reads, bool idle_between) {
  // One decoder serves all the reads, so an answer begun in one read can be finished in a later
  // one.
  KeyDecoder decoder;
  std::vector<std::string> keys;
  for (const std::string& read : reads) {
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(read.data()), read.size());
    while (auto e = decoder.Next(false)) keys.push_back(std::to_string(e->scan) + ":" + std::to_string(e->ch));
    // Models a pause after each read, which forces out keys that were held only in case more bytes
    // followed. Without it, that happens once, after the last read.
    if (idle_between) {
      while (auto e = decoder.Next(true)) keys.push_back(std::to_string(e->scan) + ":" + std::to_string(e->ch));
    }
  }
  while (auto e = decoder.Next(true)) keys.push_back(std::to_string(e->scan) + ":" + std::to_string(e->ch));
  // Reads given to this helper must not end inside a begun answer: the decoder would still be
  // holding it and this check would fail.
  EXPECT_TRUE(decoder.Empty());
  return keys;
}

TEST(ColourAnswers, LateAnswersNeverBecomeKeys) {
  using Reads = std::vector<std::string>;
  // Each key is written as scan code, colon, character code; "1" is character 49. The "1" placed
  // after an answer shows that decoding resumes at the first byte past the terminator.
  const std::vector<std::string> one = {"2:49"};  // the key "1"
  struct Case {
    const char* name;
    Reads reads;
    std::vector<std::string> keys;
  };
  // In the title case "ESC ]" becomes Alt+] (27:93), then "0", ";", "t" and BEL each give their
  // own key, because command 0 is not a colour answer.
  const Case cases[] = {
      {"whole, ST", {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\1"}, one},
      {"whole, BEL", {"\x1b]11;rgb:ffff/ffff/ffff\x07" "1"}, one},
      {"palette entry", {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\1"}, one},
      {"in pieces", {"\x1b]11;rg", "b:ffff/ff", "ff/ffff\x1b", "\\1"}, one},
      {"byte by byte",
       {"\x1b", "]", "1", "1", ";", "r", "g", "b", ":", "0", "/", "0", "/", "0", "\x1b", "\\", "1"},
       one},
      {"two answers back to back", {"\x1b]11;rgb:0/0/0\x1b\\\x1b]4;255;rgb:e/e/e\x07" "1"}, one},
      {"broken: the byte that broke it is a key", {"\x1b]11;rgb:ff", "\r"}, {"28:13"}},
      {"Alt+] stays a key", {"\x1b]"}, {"27:93"}},
      {"a pasted title stays keys", {"\x1b]0;t\x07"}, {"27:93", "11:48", "39:59", "20:116", "34:7"}},
  };
  for (const Case& c : cases) {
    // No quiet wait between reads here: in the byte by byte case the lone first ESC would
    // otherwise be settled as a key before its "]" came.
    EXPECT_EQ(Keys(c.reads, false), c.keys) << c.name;
  }
  // A quiet wait between the pieces (a slow link) does not end an answer
  // that has begun; before its ";" the bytes may still be typed keys.
  EXPECT_EQ(Keys({"\x1b]11;", "rgb:ffff/ffff/ffff", "\x1b", "\\1"}, true), one);
  EXPECT_EQ(Keys({"\x1b]4;255;rgb:e", "e/ee/eee\x07", "1"}, true), one);

  // While it waits the decoder says so; nothing else outlives a quiet wait.
  struct Wait {
    std::string bytes;
    // True needs both a colour command, 11 or 4, and its ";". "ESC ]0;title" has the ";" but the
    // wrong command, so it is given up as keys.
    bool awaiting;
  };
  const Wait waits[] = {
      {"\x1b]11;", true}, {"\x1b]11;rgb:ffff/ffff/ffff\x1b", true}, {"\x1b]4;255;rgb:e", true},
      {"\x1b]", false},   {"\x1b]11", false},  {"\x1b]0;title", false}, {"\x1b[1;", false},
  };
  for (const Wait& w : waits) {
    KeyDecoder decoder;
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(w.bytes.data()), w.bytes.size());
    // Drained first, because bytes such as "ESC ]" are held until a quiet wait settles them; the
    // checks below describe what remains after that.
    while (decoder.Next(true)) {
    }
    EXPECT_EQ(decoder.AwaitingAnswer(), w.awaiting) << w.bytes.substr(1);
    // After the quiet wait the three states must agree: a begun answer is the one reason left for
    // the decoder to be undecided or to hold bytes.
    EXPECT_EQ(decoder.Undecided(), w.awaiting) << w.bytes.substr(1);
    EXPECT_EQ(decoder.Empty(), !w.awaiting) << w.bytes.substr(1);
  }
  KeyDecoder stream(InputKind::kStream);
  // The 5 counts ESC, "]", "1", "1" and ";", without the literal's closing null. The same bytes
  // make a decoder built without a kind wait, as the first row above shows.
  stream.Feed(reinterpret_cast<const std::uint8_t*>("\x1b]11;"), 5);
  EXPECT_FALSE(stream.AwaitingAnswer());  // through a pipe every byte is a key
}

}  // namespace
}  // namespace nthroots
