/*
 * Feeds literal byte strings to the key decoder and compares what comes out, either as key events
 * in short text form or as the codes a program reads after those events have gone on through the
 * key reader. Next(false) gives what is decided already, and Next(true) plays the part of a quiet
 * wait that settles a prefix left open. The event form shows scan codes, releases and Alt sides,
 * while the code form shows extended codes and Alt+keypad compositions. The helpers build a new
 * decoder on each call, so held modifiers and open compositions do not pass from one table row to
 * the next.
 */
#include "console/keys/key_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_codes.h"
#include "console/keys/key_reader.h"

namespace nthroots {
namespace {

// A key event as a short text: "75+E C" is Left (enhanced) with Ctrl,
// "30 'a' LA" is A with left Alt, "^56+E" the release of right Alt.
std::string Describe(const KeyEvent& e) {
  // The parts come in a fixed order that expected strings must follow: release or repeat mark,
  // scan code, "+E", character, then the modifiers as S, C, LA, RA.
  std::string s;
  if (e.type == KeyEvent::Type::kRelease) s += "^";
  if (e.type == KeyEvent::Type::kRepeat) s += "*";
  s += std::to_string(e.scan);
  if (e.enhanced) s += "+E";
  // Only printable ASCII is quoted. Other characters show as a number, so Esc reads "1 #27", and
  // character 0 adds nothing, which is why Alt+Right is just "77+E LA".
  if (e.ch >= 32 && e.ch < 127) {
    s += " '";
    s += static_cast<char>(e.ch);
    s += "'";
  } else if (e.ch != 0) {
    s += " #" + std::to_string(e.ch);
  }
  if (e.shift) s += " S";
  if (e.ctrl) s += " C";
  if (e.left_alt) s += " LA";
  if (e.right_alt) s += " RA";
  return s;
}

// The bytes are only viewed, so the string behind them must live until the call returns. A string
// joined inside the call's own argument does, since temporaries last to the end of the full
// expression.
struct Input {
  std::string_view bytes;
  InputKind kind = InputKind::kTerminal;
  bool line_feed_is_enter = false;
};

// Feeds the bytes in one piece, takes every event that is decided, and
// then, as after a quiet wait, the rest.
std::vector<std::string> Events(const Input& in) {
  // The kind is fixed when the decoder is made, and the line feed setting goes in before the
  // bytes, so it holds from the first of them.
  KeyDecoder decoder(in.kind);
  decoder.SetLineFeedIsEnter(in.line_feed_is_enter);
  decoder.Feed(reinterpret_cast<const std::uint8_t*>(in.bytes.data()), in.bytes.size());
  std::vector<std::string> out;
  // The first pass must take what needs no wait, and the second settles what is still open at the
  // end: "\x1b" gives nothing in the first and Esc in the second.
  for (bool idle : {false, true}) {
    while (auto e = decoder.Next(idle)) out.push_back(Describe(*e));
  }
  // Leftover bytes would mean input that was neither turned into a key nor dropped, even after a
  // quiet wait.
  EXPECT_TRUE(decoder.Empty()) << in.bytes;
  return out;
}

// The codes ReadKey returns for the bytes.
std::vector<int> Codes(const Input& in) {
  KeyDecoder decoder(in.kind);
  decoder.SetLineFeedIsEnter(in.line_feed_is_enter);
  decoder.Feed(reinterpret_cast<const std::uint8_t*>(in.bytes.data()), in.bytes.size());
  // One reader serves the whole input because a composition spans several events: the Alt press,
  // the digits and the Alt release.
  KeyReader reader;
  std::vector<int> codes;
  for (bool idle : {false, true}) {
    while (auto e = decoder.Next(idle)) {
      // The reader is emptied after each event, so codes keep the order of the keys. An event can
      // give no code (a release), one (a plain character) or two (0, then the extended code).
      reader.Accept(*e);
      while (reader.HasPending()) codes.push_back(reader.Take());
    }
  }
  return codes;
}

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

// An empty list of codes means that the bytes must give no key at all. The key name serves only as
// the message on failure.
struct CodeCase {
  const char* key;
  std::string_view bytes;
  Ints codes;
};

// A failed EXPECT does not stop the loop, so one run reports all the rows that are wrong. The line
// feed setting keeps its default here, which leaves byte 10 as 10.
void ExpectCodes(const std::vector<CodeCase>& cases, InputKind kind = InputKind::kTerminal) {
  for (const CodeCase& c : cases) EXPECT_EQ(Codes({c.bytes, kind}), c.codes) << c.key;
}

struct EventCase {
  const char* key;
  std::string_view bytes;
  Strings events;
};

// Use this form where ReadKey's codes cannot show the difference, as with the side of an Alt key
// or a key's release.
void ExpectEvents(const std::vector<EventCase>& cases, InputKind kind = InputKind::kTerminal) {
  for (const EventCase& c : cases) EXPECT_EQ(Events({c.bytes, kind}), c.events) << c.key;
}

// ---- legacy terminals, recorded bytes ----

TEST(LegacyKeys, XtermAndVte) {
  // The modifier number is 1 plus a bit mask: Shift 1, Alt 2, Ctrl 4, Meta 8. In "\x1b[1;6D" 6 - 1
  // = 5 is Shift and Ctrl, and Ctrl decides, so the code is 115 as for Ctrl+Left. Shift alone
  // changes the function keys (F1 goes from 59 to 84) but not the arrows: Shift+Right is still 77.
  ExpectCodes({
      {"F1", "\x1bOP", {0, 59}},
      {"Shift+F1", "\x1b[1;2P", {0, 84}},
      {"Alt+F1", "\x1b[1;3P", {0, 104}},
      {"Ctrl+F4", "\x1b[1;5S", {0, 97}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F9", "\x1b[20~", {0, 67}},
      {"Ctrl+F6", "\x1b[17;5~", {0, 99}},
      {"Ctrl+F9", "\x1b[20;5~", {0, 102}},
      {"Shift+F10", "\x1b[21;2~", {0, 93}},
      {"F11", "\x1b[23~", {0, 133}},
      {"Shift+F12", "\x1b[24;2~", {0, 136}},
      {"Ctrl+F11", "\x1b[23;5~", {0, 137}},
      {"Alt+F12", "\x1b[24;3~", {0, 140}},
      {"Insert", "\x1b[2~", {0, 82}},
      {"Delete", "\x1b[3~", {0, 83}},
      {"Alt+Delete", "\x1b[3;3~", {0, 163}},
      {"Ctrl+Insert", "\x1b[2;5~", {0, 146}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"Ctrl+PgDn", "\x1b[6;5~", {0, 118}},
      {"Home", "\x1b[H", {0, 71}},
      {"End", "\x1b[F", {0, 79}},
      {"Home, app cursor mode", "\x1bOH", {0, 71}},
      {"Ctrl+Home", "\x1b[1;5H", {0, 119}},
      {"Up", "\x1b[A", {0, 72}},
      {"Left, app cursor mode", "\x1bOD", {0, 75}},
      {"Ctrl+Left", "\x1b[1;5D", {0, 115}},
      {"Ctrl+Shift+Left", "\x1b[1;6D", {0, 115}},
      {"Shift+Right", "\x1b[1;2C", {0, 77}},
      {"Meta as Alt (iTerm2)", "\x1b[1;9P", {0, 104}},
      {"keypad 5, Num Lock off", "\x1b[E", {0, 76}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
  });
}

// Characters beyond ASCII come out as their one byte in Windows-1252, so the euro sign is 128, and
// those that have none become 63, a question mark. DEL and BS both read as Backspace, 8. Ctrl+2
// sends a zero byte, so its view needs an explicit length: one made from the literal alone would
// end before it.
TEST(LegacyKeys, CharactersAndControlBytes) {
  ExpectCodes({
      {"a", "a", {97}},
      {"Shift+A", "A", {65}},
      {"space", " ", {32}},
      {"Enter", "\r", {13}},
      {"Ctrl+J / Ctrl+Enter", "\n", {10}},
      {"Tab", "\t", {9}},
      {"Backspace", "\x7f", {8}},
      {"Ctrl+H", "\x08", {8}},
      {"Ctrl+C", "\x03", {3}},
      {"Ctrl+S", "\x13", {19}},
      {"Ctrl+Y", "\x19", {25}},
      {"Ctrl+Z", "\x1a", {26}},
      {"Ctrl+2", std::string_view("\0", 1), {0, 3}},
      {"Ctrl+]", "\x1d", {29}},
      {"Ctrl+backslash", "\x1c", {28}},
      {"Ctrl+6", "\x1e", {30}},
      {"Ctrl+-", "\x1f", {31}},
      {"Esc, then quiet", "\x1b", {27}},
      {"e acute", "\xc3\xa9", {233}},
      {"euro sign", "\xe2\x82\xac", {128}},
      {"left double quote", "\xe2\x80\x9c", {147}},
      {"no single byte for it", "\xe4\xb8\xad", {63}},
      {"four-byte character", "\xf0\x9f\x98\x80", {63}},
  });
}

// With Alt the code follows the key and not the character, so "a" and "A" both give 30. A second
// ESC is read by what comes next: before "OP" it makes Alt+F1, but before "x" it is Alt+Esc and
// the x is a plain key, 120. The same 120 after a 0 is Alt+1. "[" and "O" can open a longer
// sequence, so they count as Alt keys only once it is quiet.
TEST(LegacyKeys, EscPrefixIsLeftAlt) {
  ExpectCodes({
      {"Alt+]", "\x1b]", {0, 27}},
      {"Alt+a", "\x1b" "a", {0, 30}},
      {"Alt+Shift+A", "\x1b" "A", {0, 30}},
      {"Alt+1", "\x1b" "1", {0, 120}},
      {"Alt+=", "\x1b=", {0, 131}},
      {"Alt+Enter", "\x1b\r", {0, 166}},
      {"Alt+Backspace", "\x1b\x7f", {0, 14}},
      {"Alt+Tab", "\x1b\t", {0, 15}},
      {"Alt+Esc", "\x1b\x1b", {0, 1}},
      {"Alt+Esc, then a key", "\x1b\x1bx", {0, 1, 120}},
      {"Alt+F1, ESC before SS3", "\x1b\x1bOP", {0, 104}},
      {"Ctrl+Alt+A", "\x1b\x01", {0, 30}},
      {"Alt+e acute", "\x1b\xc3\xa9", {0, 0}},
      {"Alt+[ when quiet", "\x1b[", {0, 26}},
      {"Alt+Shift+O when quiet", "\x1bO", {0, 24}},
      {"Alt+[ when quiet after ESC ESC", "\x1b\x1b[", {0, 26}},
      {"Alt+] when quiet, then a digit", "\x1b]1", {0, 27, 49}},
  });
  // The side cannot be told: it counts as the left Alt.
  ExpectEvents({{"Alt+]", "\x1b]", {"27 ']' LA"}}, {"Alt+Right", "\x1b[1;3C", {"77+E LA"}}});
}

// The second row shows that an open composition does not hold back an ordinary character: the "a"
// still arrives as 97.
TEST(LegacyKeys, AltWithAKeypadCodeStartsACompositionThatNeverEnds) {
  // Legacy terminals report no Alt release: Alt+Right (scan 77, a keypad
  // digit's code) is taken into a composition that nothing completes.
  ExpectCodes({{"Alt+Right, Alt+Home", "\x1b[1;3C\x1b[1;3H", {}}, {"then a", "\x1b[1;3C" "a", {97}}});
}

TEST(LegacyKeys, Tmux) {
  // The keypad 0 gives its character alone, 48, with no 0 in front, since it reports a digit and
  // not the Insert key that shares its place.
  ExpectCodes({
      {"Home", "\x1b[1~", {0, 71}},
      {"End", "\x1b[4~", {0, 79}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"keypad 0 from send-keys", "\x1bOp", {48}},
  });
  // tmux sends keypad Enter as byte 10; the console can make it Enter.
  EXPECT_EQ(Codes({"\n", InputKind::kTerminal, true}), Ints{13});
  // With the setting off the same byte stays 10, the code Ctrl+J and Ctrl+Enter give, so the
  // setting trades that distinction for a working keypad Enter.
  EXPECT_EQ(Codes({"\n", InputKind::kTerminal, false}), Ints{10});
}

// rxvt puts the modifier in the final byte: "$" is Shift, "^" Ctrl and "@" both. Lower-case arrow
// letters mean Shift after "\x1b[" but Ctrl after "\x1bO", so the two introducers must not share
// one table. Shift+F1 sends the same bytes as F11 and can only be read as F11. Alt is one more ESC
// in front.
TEST(LegacyKeys, Rxvt) {
  ExpectCodes({
      {"F1", "\x1b[11~", {0, 59}},
      {"F4", "\x1b[14~", {0, 62}},
      {"Shift+F1 (as F11)", "\x1b[23~", {0, 133}},
      {"Shift+F3", "\x1b[25~", {0, 86}},
      {"Shift+F10", "\x1b[34~", {0, 93}},
      {"Shift+F11", "\x1b[23$", {0, 135}},
      {"Ctrl+F6", "\x1b[17^", {0, 99}},
      {"Ctrl+Shift+F9", "\x1b[20@", {0, 102}},
      {"Shift+Delete", "\x1b[3$", {0, 83}},
      {"Ctrl+Home", "\x1b[7^", {0, 119}},
      {"Home", "\x1b[7~", {0, 71}},
      {"End", "\x1b[8~", {0, 79}},
      {"Shift+Up", "\x1b[a", {0, 72}},
      {"Ctrl+Left", "\x1bOd", {0, 115}},
      {"Ctrl+Right", "\x1bOc", {0, 116}},
      {"Alt+F1", "\x1b\x1b[11~", {0, 104}},
      {"Alt+Delete", "\x1b\x1b[3~", {0, 163}},
      {"Alt+keypad 6, 5 (top-row codes)", "\x1b" "6\x1b" "5", {0, 125, 0, 124}},
  });
}

TEST(LegacyKeys, EveryTildeNumber) {
  // CSI n ~ of the xterm family, tmux, rxvt and the Linux console; every
  // other number (paste markers among them) is no key.
  struct Case {
    int number;
    const char* key;
    Ints codes;
  };
  const Case keys[] = {
      {1, "Home (tmux, Linux)", {0, 71}},  {2, "Insert", {0, 82}},        {3, "Delete", {0, 83}},
      {4, "End (tmux, Linux)", {0, 79}},   {5, "PgUp", {0, 73}},          {6, "PgDn", {0, 81}},
      {7, "Home (rxvt)", {0, 71}},         {8, "End (rxvt)", {0, 79}},    {11, "F1 (rxvt)", {0, 59}},
      {12, "F2 (rxvt)", {0, 60}},          {13, "F3 (rxvt)", {0, 61}},    {14, "F4 (rxvt)", {0, 62}},
      {15, "F5", {0, 63}},                 {17, "F6", {0, 64}},           {18, "F7", {0, 65}},
      {19, "F8", {0, 66}},                 {20, "F9", {0, 67}},           {21, "F10", {0, 68}},
      {23, "F11", {0, 133}},               {24, "F12", {0, 134}},         {25, "Shift+F3 (rxvt)", {0, 86}},
      {26, "Shift+F4 (rxvt)", {0, 87}},    {28, "Shift+F5 (rxvt)", {0, 88}}, {29, "Shift+F6 (rxvt)", {0, 89}},
      {31, "Shift+F7 (rxvt)", {0, 90}},    {32, "Shift+F8 (rxvt)", {0, 91}}, {33, "Shift+F9 (rxvt)", {0, 92}},
      {34, "Shift+F10 (rxvt)", {0, 93}},
  };
  // The sweep also covers the gaps in the numbering, such as 9, 16, 22, 27 and 30, and the paste
  // markers 200 and 201. Number 27 is no key when it stands alone; with two more parameters it
  // carries a modified character.
  for (int number = 0; number <= 300; ++number) {
    // Left empty for a number that the table does not list, so an unexpected key fails just as a
    // missing one does.
    Ints want;
    std::string key = "no key";
    for (const Case& c : keys) {
      if (c.number == number) {
        want = c.codes;
        key = c.key;
      }
    }
    EXPECT_EQ(Codes({"\x1b[" + std::to_string(number) + "~"}), want) << number << " " << key;
  }
}

// This console sends F1 to F5 with a second "[", which would otherwise pass for the final byte of
// a sequence. Its keypad 5 ends in "G" where xterm's ends in "E".
TEST(LegacyKeys, LinuxConsole) {
  ExpectCodes({
      {"F1", "\x1b[[A", {0, 59}},
      {"F5", "\x1b[[E", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"Home", "\x1b[1~", {0, 71}},
      {"keypad 5", "\x1b[G", {0, 76}},
      {"Shift+F1 (as F11)", "\x1b[23~", {0, 133}},
  });
}

// The letters "p" to "y" are the digits 0 to 9. A digit between "O" and the letter is the
// modifier, so "\x1bO5o" is Ctrl with keypad "/". The slash gives an extended code even with
// nothing held, unlike "*", "+" and "-", which come as characters until Ctrl or Alt is added.
TEST(LegacyKeys, ApplicationKeypad) {
  ExpectCodes({
      {"keypad 0", "\x1bOp", {48}},
      {"keypad 9", "\x1bOy", {57}},
      {"keypad .", "\x1bOn", {46}},
      {"keypad *", "\x1bOj", {42}},
      {"keypad +", "\x1bOk", {43}},
      {"keypad + (Linux)", "\x1bOl", {43}},
      {"keypad -", "\x1bOm", {45}},
      {"keypad /", "\x1bOo", {0, 53}},
      {"Ctrl+keypad /", "\x1bO5o", {0, 149}},
      {"Alt+keypad -", "\x1bO3m", {0, 74}},
      {"keypad Enter", "\x1bOM", {13}},
      {"Ctrl+keypad Enter", "\x1bO5M", {10}},
      {"keypad =", "\x1bOX", {61}},
      {"keypad 5, Num Lock off", "\x1bOE", {0, 76}},
  });
  // Keypad 7 is not marked enhanced, while the arrow keys are. The mark on keypad "/" is what
  // tells it from the main slash key, which has the same scan code 53.
  ExpectEvents({{"keypad 7", "\x1bOw", {"71 '7'"}}, {"keypad /", "\x1bOo", {"53+E '/'"}}});
}

// Here the modifier is the second parameter and the character the third: 27;5;99 is Ctrl with "c"
// (99), which gives 3. Shift+Enter stays 13, but Ctrl+Enter becomes 10.
TEST(LegacyKeys, ModifyOtherKeys) {
  ExpectCodes({
      {"Ctrl+Enter", "\x1b[27;5;13~", {10}},
      {"Shift+Enter", "\x1b[27;2;13~", {13}},
      {"Ctrl+Tab", "\x1b[27;5;9~", {0, 148}},
      {"Ctrl+1", "\x1b[27;5;49~", {0, 2}},
      {"Ctrl+C", "\x1b[27;5;99~", {3}},
      {"Alt+a", "\x1b[27;3;97~", {0, 30}},
  });
}

// A sequence of a known shape is consumed up to its final byte even when it names no key;
// otherwise its tail would appear as typed characters. Only the paste markers go: the "hi" between
// them is kept. The space in "\x1b[1 q" belongs to the sequence and is not a key.
TEST(LegacyKeys, DroppedSequences) {
  ExpectCodes({
      {"paste markers", "\x1b[200~hi\x1b[201~", {104, 105}},
      {"focus in and out", "\x1b[I\x1b[O", {}},
      {"device attributes reply", "\x1b[?62;c", {}},
      {"keyboard protocol reply", "\x1b[?0u", {}},
      {"mouse report", "\x1b[<0;3;4M", {}},
      {"unknown final", "\x1b[99x", {}},
      {"unknown tilde number", "\x1b[99~", {}},
      {"unknown SS3", "\x1bOz", {}},
      {"intermediate byte", "\x1b[1 q", {}},
      {"unknown Linux F-key", "\x1b[[Z", {}},
      {"keys around them stay", "a\x1b[I" "b", {97, 98}},
  });
}

// How much is lost depends on how far the sequence got. Cut straight after "\x1b[", it is read as
// Alt+[, giving 0 and 26, but once a parameter has followed, the start is dropped without a key.
// After "\x1bO" three digits are taken as a modifier, so in "1234A" the 4 breaks off the sequence
// and is typed, followed by the A.
TEST(LegacyKeys, CutAndOverlongSequences) {
  ExpectCodes({
      // A byte outside the grammar ends the sequence; it is a key of its own.
      {"CSI cut by Ctrl+C", "\x1b[1;\x03", {3}},
      {"CSI cut by ESC", "\x1b[1;\x1b[A", {0, 72}},
      {"ESC [ cut at once is Alt+[", "\x1b[\x03", {0, 26, 3}},
      {"SS3 cut by a control byte", "\x1bO\x03", {0, 24, 3}},
      {"SS3 modifier cut", "\x1bO5\x03", {3}},
      {"SS3 takes three modifier digits", "\x1bO1234A", {52, 65}},
      {"Linux F-key cut", "\x1b[[1", {49}},
      {"unfinished CSI when quiet", "\x1b[1;5", {}},
  });
  // An over-long sequence is dropped whole, and the key after it kept.
  const std::string longer = "\x1b[" + std::string(200, '1') + "~a";
  // Only the "a" is left: the "~" still ends the dropped sequence and must not be typed.
  EXPECT_EQ(Codes({longer}), Ints{97});
  // The limit: 64 bytes are still a key, 65 are not (the final byte goes with them).
  const std::string at_limit = "\x1b[" + std::string(60, '0') + "2~";
  // ESC and "[" make 2 bytes, the zeros 60 and "2~" 2 more, 64 in all. Leading zeros do not change
  // the parameter's value, so this is still Insert.
  ASSERT_EQ(at_limit.size(), KeyDecoder::kMaxSequence);
  EXPECT_EQ(Codes({at_limit}), (Ints{0, 82}));
  EXPECT_EQ(Codes({"\x1b[" + std::string(61, '0') + "2~"}), Ints{});
  const std::string longer_cut = "\x1b[" + std::string(200, ';') + "\rb";
  // The carriage return cannot be part of a sequence, so it ends the dropping and then counts as
  // Enter itself, before the "b".
  EXPECT_EQ(Codes({longer_cut}), (Ints{13, 98}));
}

// The number of question marks matters. A sequence that began well and was cut short gives one for
// its whole start, so "\xe2\x82" before "A" is a single 63. Where the second byte already rules
// the character out, as in "\xe0\x80\xaf", each byte gives its own.
TEST(LegacyKeys, BrokenUtf8IsAQuestionMark) {
  ExpectCodes({
      {"stray continuation byte", "\x80", {63}},
      {"invalid byte", "\xff", {63}},
      {"overlong slash", "\xc0\xaf", {63, 63}},
      {"overlong three bytes", "\xe0\x80\xaf", {63, 63, 63}},
      {"surrogate", "\xed\xa0\x80", {63, 63, 63}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {63, 63, 63, 63}},
      {"cut by an ASCII byte", "\xe2\x82" "A", {63, 65}},
      {"cut by the input's end", "\xe2\x82", {63}},
  });
}

// ---- deciding with and without more input ----

TEST(KeyDecoderTiming, WaitsOnlyWhileASequenceMayGoOn) {
  // Each row must hold a single key or a single open prefix. Something like "a\x1b" would give an
  // event and still be undecided, which the paired checks below do not allow for.
  struct Case {
    std::string_view bytes;
    bool undecided;
  };
  const Case cases[] = {
      {"\x1b", true},       {"\x1b[", true},      {"\x1b[1;5", true}, {"\x1bO", true}, {"\x1bO5", true},
      {"\x1b\x1b", true},   {"\x1b\x1b[", true},  {"\x1b[[", true},   {"\xc3", true},  {"\x1b\xe2\x82", true},
      {"a", false},         {"\x1b[A", false},    {"\r", false},      {"\n", false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    std::vector<std::string> events;
    while (auto e = decoder.Next(false)) events.push_back(Describe(*e));
    EXPECT_EQ(decoder.Undecided(), c.undecided) << c.bytes;
    EXPECT_EQ(events.empty(), c.undecided) << c.bytes;
    // The body is empty because only the effect counts: a quiet wait must leave nothing buffered,
    // whatever keys it yields.
    while (decoder.Next(true)) {
    }
    EXPECT_TRUE(decoder.Empty()) << c.bytes;
    EXPECT_FALSE(decoder.Undecided()) << c.bytes;
  }
}

// The sequences are chosen so that none of their proper prefixes is a complete key; a new one must
// meet that too, or the check after the first part fails.
TEST(KeyDecoderTiming, BytesSplitAcrossReadsJoinUp) {
  // Every split of a sequence decodes as the whole, with no wait in between.
  const std::string_view sequences[] = {"\x1b[1;5D", "\x1b[57405;131:3u", "\x1bO5o", "\x1b\x1b[11~", "\xe2\x82\xac",
                                        "\x1b\xc3\xa9", "\x1b[[A"};
  for (std::string_view s : sequences) {
    const Strings whole = Events({s});
    // Both parts hold at least one byte: the six bytes of "\x1b[1;5D" give five cuts.
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      KeyDecoder decoder;
      Strings got;
      decoder.Feed(reinterpret_cast<const std::uint8_t*>(s.data()), cut);
      while (auto e = decoder.Next(false)) got.push_back(Describe(*e));
      EXPECT_TRUE(decoder.Undecided()) << s << " cut at " << cut;
      decoder.Feed(reinterpret_cast<const std::uint8_t*>(s.data()) + cut, s.size() - cut);
      while (auto e = decoder.Next(false)) got.push_back(Describe(*e));
      // A start taken too early, for instance as Esc or Alt+[, would show up here as an extra
      // event.
      EXPECT_EQ(got, whole) << s << " cut at " << cut;
    }
  }
}

TEST(KeyDecoderTiming, EscThenAKeyInALaterRead) {
  KeyDecoder decoder;
  const std::uint8_t esc = 0x1b;
  decoder.Feed(&esc, 1);
  // A lone ESC may be the Esc key, an Alt prefix or the start of a sequence, so it is held back
  // without an event.
  EXPECT_FALSE(decoder.Next(false));
  ASSERT_TRUE(decoder.Undecided());
  // No quiet wait came: the next byte joins it as Alt+x.
  const std::uint8_t x = 'x';
  decoder.Feed(&x, 1);
  auto e = decoder.Next(false);
  // This has to be an ASSERT, since the next line dereferences the optional and that is undefined
  // when it is empty.
  ASSERT_TRUE(e);
  EXPECT_EQ(Describe(*e), "45 'x' LA");
  // After a quiet wait a lone ESC is the Esc key.
  decoder.Feed(&esc, 1);
  EXPECT_FALSE(decoder.Next(false));
  e = decoder.Next(true);
  ASSERT_TRUE(e);
  EXPECT_EQ(Describe(*e), "1 #27");
}

TEST(KeyDecoderTiming, OverlongSequenceNeverBuffersMuch) {
  KeyDecoder decoder;
  const std::uint8_t start[2] = {0x1b, '['};
  decoder.Feed(start, 2);
  const std::uint8_t digit = '1';
  // Feeding one byte at a time and checking the size after each one catches the buffer at the
  // first byte past the limit, long before the 10000 are in.
  for (int i = 0; i < 10000; ++i) {
    decoder.Feed(&digit, 1);
    EXPECT_FALSE(decoder.Next(false));
    ASSERT_LE(decoder.Buffered(), KeyDecoder::kMaxSequence);
  }
  // Still undecided: a wait ends the dropped sequence, and what follows is keys again.
  EXPECT_TRUE(decoder.Undecided());
  // The wait yields no event: a dropped sequence leaves neither a question mark nor an Alt+[
  // behind.
  EXPECT_FALSE(decoder.Next(true));
  EXPECT_TRUE(decoder.Empty());
  decoder.Feed(&digit, 1);
  auto e = decoder.Next(false);
  ASSERT_TRUE(e);
  EXPECT_EQ(Describe(*e), "2 '1'");
}

// ---- pipes and files ----

TEST(StreamKeys, EveryByteIsAKey) {
  // A stream has neither escape sequences nor UTF-8: ESC is the Esc key at once, and 0xe9 stays
  // 233 without being joined to the next byte. In "a\r\nb\rc\n" the three kinds of line end each
  // give one 13, where a terminal's line feed would give 10.
  ExpectCodes(
      {
          {"line ends", "a\r\nb\rc\n", {97, 13, 98, 13, 99, 13}},
          {"CR at the end, decided when the input ends", "\r", {13}},
          {"two CRs are two Enters", "\r\r\n", {13, 13}},
          {"Esc", "\x1b", {27}},
          {"no escape sequences", "\x1b[A", {27, 91, 65}},
          {"Backspace as DEL and BS", "\x7f\x08", {8, 8}},
          {"Tab, Ctrl+C", "\t\x03", {9, 3}},
          {"bytes above 127 as they are", "\xe9\x80", {233, 128}},
      },
      InputKind::kStream);
  // A control byte is traced back to its key, so byte 1 is the A key (scan code 30) with Ctrl,
  // while DEL becomes Backspace with character 8.
  ExpectEvents({{"a", "a", {"30 'a'"}}, {"Ctrl+A", "\x01", {"30 #1 C"}}, {"Backspace", "\x7f", {"14 #8"}}},
               InputKind::kStream);

  // A carriage return is Enter at once; the line feed of its "\r\n" is
  // dropped even when it comes in a later read, and only that one.
  KeyDecoder decoder(InputKind::kStream);
  const std::uint8_t cr = '\r';
  decoder.Feed(&cr, 1);
  auto e = decoder.Next(false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ch, 13);
  EXPECT_FALSE(decoder.Undecided());
  // A quiet wait must not make the decoder forget the carriage return, because the line feed that
  // belongs to it arrives only after this call.
  EXPECT_FALSE(decoder.Next(true));
  const std::uint8_t lf_lf[] = {'\n', '\n'};
  decoder.Feed(lf_lf, 2);
  // Of the two line feeds the first is dropped as part of "\r\n". The second is a line end of its
  // own, so exactly one Enter comes out.
  e = decoder.Next(false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ch, 13);
  EXPECT_FALSE(decoder.Next(true));
  EXPECT_TRUE(decoder.Empty());
}

// ---- keyboard protocol (kitty and others), recorded bytes ----

// Left (or right) Alt held, the keypad digits typed, Alt released, as kitty
// 0.26.5 reports it with flags 27 and Num Lock on.
std::string KittyAltKeypad(std::initializer_list<int> digits, bool right = false) {
  const std::string alt = std::to_string(right ? protocol::kRightAlt : protocol::kLeftAlt);
  // 129 is 1 plus 128 for Num Lock. Alt's own press does not have the Alt bit yet; what follows
  // has it, 1 + 2 + 128 = 131, and ":3" marks a release.
  std::string s = "\x1b[" + alt + ";129u";
  for (int d : digits) {
    // Keypad key numbers run on from that of keypad 0, so digit 6 is 57399 + 6 = 57405.
    const std::string key = std::to_string(protocol::kKeypad0 + static_cast<std::uint32_t>(d));
    s += "\x1b[" + key + ";131u\x1b[" + key + ";131:3u";
  }
  return s + "\x1b[" + alt + ";131:3u";
}

TEST(KeyboardProtocol, AltKeypadComposition) {
  // Checks the helper itself against the bytes written out in full, as the other cases here build
  // on it.
  EXPECT_EQ(KittyAltKeypad({6, 5}),
            "\x1b[57443;129u\x1b[57405;131u\x1b[57405;131:3u\x1b[57404;131u\x1b[57404;131:3u\x1b[57443;131:3u");
  EXPECT_EQ(Codes({KittyAltKeypad({6, 5})}), Ints{65});
  EXPECT_EQ(Codes({KittyAltKeypad({6, 5}, true)}), Ints{65});
  // The typed number is reduced to one byte: 300 - 256 = 44.
  EXPECT_EQ(Codes({KittyAltKeypad({3, 0, 0})}), Ints{44});
  // 256 reduces to 0, and a composition that comes to 0 gives no code.
  EXPECT_EQ(Codes({KittyAltKeypad({2, 5, 6})}), Ints{});
  // Each Alt release starts the count afresh; digits carried over from the first number would
  // spoil the second.
  EXPECT_EQ(Codes({KittyAltKeypad({6, 5}) + KittyAltKeypad({6, 6})}), (Ints{65, 66}));
  EXPECT_EQ(Events({KittyAltKeypad({6})}),
            (Strings{"56", "77 '6' LA", "^77 '6' LA", "^56"}));
  // The digits' bytes are the same for either Alt, so RA can come only from the Alt press that the
  // decoder remembers.
  EXPECT_EQ(Events({KittyAltKeypad({6}, true)}),
            (Strings{"56+E", "77 '6' RA", "^77 '6' RA", "^56+E"}));
}

TEST(KeyboardProtocol, RecordedKeys) {
  // The fields are the key code with its alternates, then the modifiers with the event type, then
  // the text. Where text is sent it gives the character. Without it the character is worked out
  // from the key: Shift+1 gives 33, "!", and Caps Lock (1 + 64 = 65) turns "a" into "A". Releases
  // give no code, while a repeat gives the same code as a press.
  ExpectCodes({
      {"a with text, then its release", "\x1b[97;;97u\x1b[97;1:3u", {97}},
      {"Shift+a", "\x1b[97;2;65u", {65}},
      {"Shift+a with alternate key", "\x1b[97:65;2;65u", {65}},
      {"Shift+a, alternate key only", "\x1b[97:65;2u", {65}},
      {"Shift+1, no text", "\x1b[49;2u", {33}},
      {"Caps Lock on, no text", "\x1b[97;65u", {65}},
      {"Caps Lock on, with text", "\x1b[97;65;65u", {65}},
      {"Num Lock bit is no modifier", "\x1b[97;129;97u", {97}},
      {"repeat acts as a press", "\x1b[97;;97u\x1b[97;1:2;97u", {97, 97}},
      {"Ctrl+C", "\x1b[99;5u", {3}},
      {"Ctrl+Shift+C", "\x1b[99;6u", {3}},
      {"Ctrl+1", "\x1b[49;5u", {0, 2}},
      {"Ctrl+2", "\x1b[50;5u", {0, 3}},
      {"Esc", "\x1b[27u", {27}},
      {"Enter", "\x1b[13u", {13}},
      {"Ctrl+Enter", "\x1b[13;5u", {10}},
      {"Tab", "\x1b[9u", {9}},
      {"Shift+Tab", "\x1b[9;2u", {0, 15}},
      {"Ctrl+Tab", "\x1b[9;5u", {0, 148}},
      {"Backspace", "\x1b[127u", {8}},
      {"Ctrl+Backspace", "\x1b[127;5u", {127}},
      {"F1, then its release", "\x1b[P\x1b[1;1:3P", {0, 59}},
      {"Shift+F12", "\x1b[24;2~", {0, 136}},
      {"Insert", "\x1b[2~", {0, 82}},
      {"Insert release", "\x1b[2;1:3~", {}},
      {"Ctrl+Left", "\x1b[1;5D", {0, 115}},
      {"keypad /", "\x1b[57410;;47u", {0, 53}},
      {"Ctrl+keypad /", "\x1b[57410;5u", {0, 149}},
      {"keypad *", "\x1b[57411;;42u", {42}},
      {"Ctrl+keypad *", "\x1b[57411;5u", {0, 150}},
      {"keypad 0, Num Lock on", "\x1b[57399;129;48u", {48}},
      {"keypad 8, Num Lock off", "\x1b[57407u", {0, 72}},
      {"keypad Up", "\x1b[57419u", {0, 72}},
      {"keypad Delete", "\x1b[57426u", {0, 83}},
      {"keypad Enter", "\x1b[57414u", {13}},
      {"Ctrl+keypad Enter", "\x1b[57414;5u", {10}},
      {"keypad 5 with Ctrl", "\x1b[57404;133u", {0, 143}},
      {"e acute as text", "\x1b[233;;233u", {233}},
      {"a key with no single byte", "\x1b[20013;;20013u", {63}},
      {"F13 is none of ours", "\x1b[57376u", {}},
      {"a control code is none", "\x1b[1u", {}},
      {"empty code", "\x1b[;5u", {}},
  });
}

TEST(KeyboardProtocol, EveryKeypadNumber) {
  // The keypad's own keys (kitty's KP_0 ... KP_BEGIN), pressed with nothing
  // held, with Num Lock on, and with Ctrl: the codes ReadKey returns.
  struct Case {
    int number;
    const char* key;
    Ints plain;
    // Num Lock changes only the ten digits and ".", the keys 57399 to 57409. The keypad's own
    // arrow and editing keys, from 57417 on, stay as they are.
    Ints num_lock;
    Ints ctrl;
  };
  const Case cases[] = {
      {57399, "keypad 0", {0, 82}, {48}, {0, 146}},
      {57400, "keypad 1", {0, 79}, {49}, {0, 117}},
      {57401, "keypad 2", {0, 80}, {50}, {0, 145}},
      {57402, "keypad 3", {0, 81}, {51}, {0, 118}},
      {57403, "keypad 4", {0, 75}, {52}, {0, 115}},
      {57404, "keypad 5", {0, 76}, {53}, {0, 143}},
      {57405, "keypad 6", {0, 77}, {54}, {0, 116}},
      {57406, "keypad 7", {0, 71}, {55}, {0, 119}},
      {57407, "keypad 8", {0, 72}, {56}, {0, 141}},
      {57408, "keypad 9", {0, 73}, {57}, {0, 132}},
      {57409, "keypad .", {0, 83}, {46}, {0, 147}},
      {57410, "keypad /", {0, 53}, {0, 53}, {0, 149}},
      {57411, "keypad *", {42}, {42}, {0, 150}},
      {57412, "keypad -", {45}, {45}, {0, 142}},
      {57413, "keypad +", {43}, {43}, {0, 78}},
      {57414, "keypad Enter", {13}, {13}, {10}},
      {57415, "keypad =", {61}, {61}, {61}},
      {57416, "keypad separator", {44}, {44}, {44}},
      {57417, "keypad Left", {0, 75}, {0, 75}, {0, 115}},
      {57418, "keypad Right", {0, 77}, {0, 77}, {0, 116}},
      {57419, "keypad Up", {0, 72}, {0, 72}, {0, 141}},
      {57420, "keypad Down", {0, 80}, {0, 80}, {0, 145}},
      {57421, "keypad PgUp", {0, 73}, {0, 73}, {0, 132}},
      {57422, "keypad PgDn", {0, 81}, {0, 81}, {0, 118}},
      {57423, "keypad Home", {0, 71}, {0, 71}, {0, 119}},
      {57424, "keypad End", {0, 79}, {0, 79}, {0, 117}},
      {57425, "keypad Insert", {0, 82}, {0, 82}, {0, 146}},
      {57426, "keypad Delete", {0, 83}, {0, 83}, {0, 147}},
      {57427, "keypad 5 (begin)", {0, 76}, {0, 76}, {0, 143}},
  };
  for (const Case& c : cases) {
    const std::string code = "\x1b[" + std::to_string(c.number);
    EXPECT_EQ(Codes({code + "u"}), c.plain) << c.key;
    EXPECT_EQ(Codes({code + ";129u"}), c.num_lock) << c.key << " with Num Lock";
    EXPECT_EQ(Codes({code + ";5u"}), c.ctrl) << c.key << " with Ctrl";
    // 133 is 1 + 4 + 128, Ctrl with Num Lock. Ctrl must win, or keypad 0 would give 48 in place of
    // 0 and 146.
    EXPECT_EQ(Codes({code + ";133u"}), c.ctrl) << c.key << " with Ctrl and Num Lock";
  }
}

TEST(KeyboardProtocol, ModifierKeysAndAltSides) {
  // Only the press is sent, so the Alt counts as held for whatever is joined on after it.
  const std::string left_alt = "\x1b[57443;129u";
  const std::string right_alt = "\x1b[57449;129u";
  ExpectCodes({
      {"modifier and lock keys", "\x1b[57441u\x1b[57442u\x1b[57447u\x1b[57448u\x1b[57358u\x1b[57360u\x1b[57359u", {}},
      {"their releases", "\x1b[57441;2:3u\x1b[57442;5:3u\x1b[57443;3:3u\x1b[57449;3:3u", {}},
      {"Super is none of ours", "\x1b[57444u", {}},
  });
  // Left Alt gives the extended code; right Alt the character.
  EXPECT_EQ(Codes({left_alt + "\x1b[93;3u"}), (Ints{0, 27}));
  // The key's own bytes are the same as for the left Alt, and its Alt bit does not name a side.
  // The earlier press alone decides between the character 93 and the extended code 27.
  EXPECT_EQ(Codes({right_alt + "\x1b[93;3u"}), Ints{93});
  EXPECT_EQ(Codes({left_alt + "\x1b[97;131u"}), (Ints{0, 30}));
  EXPECT_EQ(Codes({left_alt + "\x1b[49;3u"}), (Ints{0, 120}));
  EXPECT_EQ(Codes({left_alt + "\x1b[13;3u"}), (Ints{0, 166}));
  EXPECT_EQ(Codes({right_alt + "\x1b[13;3u"}), (Ints{13}));
  // After the right Alt is released, an Alt bit is the left one again.
  EXPECT_EQ(Codes({right_alt + "\x1b[57449;131:3u\x1b[93;3u"}), (Ints{0, 27}));
  // AltGr counts as the right Alt.
  EXPECT_EQ(Events({"\x1b[57453u\x1b[57453;1:3u"}), (Strings{"56+E", "^56+E"}));
  // Both Alts can be held at once, and the following key then carries both marks.
  EXPECT_EQ(Events({left_alt + right_alt + "\x1b[97;3u"}), (Strings{"56", "56+E", "30 'a' LA RA"}));
}

TEST(KeyboardProtocol, EventShapes) {
  // In the Cyrillic row the key code 1092 has no single byte and shows as "?", while the base
  // layout key 97 still places it on the A key, scan code 30. A modifier's own press does not
  // carry its own mark: Right Ctrl is "29+E" with no C.
  ExpectEvents({
      {"a", "\x1b[97;;97u", {"30 'a'"}},
      {"release", "\x1b[97;1:3u", {"^30 'a'"}},
      {"repeat", "\x1b[97;1:2u", {"*30 'a'"}},
      {"base layout key gives the scan code", "\x1b[1092::97;;1092u", {"30 '?'"}},
      {"keypad 7 with Num Lock", "\x1b[57406;129;55u", {"71 '7'"}},
      {"keypad 7 without", "\x1b[57406u", {"71"}},
      {"keypad Enter", "\x1b[57414u", {"28+E #13"}},
      {"Right Ctrl", "\x1b[57448u", {"29+E"}},
      {"Esc", "\x1b[27u", {"1 #27"}},
      {"Enter release", "\x1b[13;1:3u", {"^28 #13"}},
  });
}

}  // namespace
}  // namespace nthroots
