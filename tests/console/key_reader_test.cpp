#include "console/keys/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys/key_codes.h"

namespace nthroots {
namespace {

// Bit flags, so combinations are made with |. Shift, Ctrl and Alt fill the lowest three bits,
// which lets the exhaustive test count from 0 to 7 to reach each combination.
enum Held : unsigned { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// One expected lookup result. as_character is true in the Enter rows that give 13 or 10 and false
// in the extended ones. scan is an int so that loops can run up to 255 without wrapping, but it is
// narrowed to a byte before the lookup and must stay within 0 to 255.
struct CodeCase {
  int scan;
  unsigned held;
  int code;
  bool as_character;
};

// Labels a failure, since all rows share the same two expectation lines. Scan 59 with Shift and
// Ctrl reads "scan 59 +Shift +Ctrl"; kNone adds nothing.
std::string Name(const CodeCase& c) {
  std::string s = "scan " + std::to_string(c.scan);
  if (c.held & kShift) s += " +Shift";
  if (c.held & kCtrl) s += " +Ctrl";
  if (c.held & kAlt) s += " +Alt";
  return s;
}

void ExpectCodes(const std::vector<CodeCase>& cases) {
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run shows all
  // the wrong cells.
  for (const CodeCase& c : cases) {
    const ExtendedCode got = ExtendedCodeOf(static_cast<std::uint8_t>(c.scan), (c.held & kShift) != 0,
                                            (c.held & kCtrl) != 0, (c.held & kAlt) != 0);
    EXPECT_EQ(got.code, c.code) << Name(c);
    EXPECT_EQ(got.as_character, c.as_character) << Name(c);
  }
}

TEST(ExtendedCodeOf, TopRowAddsOneHundredEighteenWithAltOnly) {
  // Both ends of the run are covered: 2 + 118 = 120 and 13 + 118 = 131. Shift and Ctrl leave the
  // scan code as it is.
  ExpectCodes({{2, kNone, 2, false},    {2, kShift, 2, false},  {2, kCtrl, 2, false},  {2, kAlt, 120, false},
               {13, kAlt, 131, false},  {7, kCtrl, 7, false},   {13, kShift, 13, false}});
}

TEST(ExtendedCodeOf, TabEnterAndKeypadOperators) {
  // Each key is tried in all four columns. Scan 28 is the only one that gives characters, and with
  // Alt it too turns into an extended code, 166.
  ExpectCodes({
      {15, kNone, 15, false},  {15, kShift, 15, false},  {15, kCtrl, 148, false}, {15, kAlt, 15, false},
      {28, kNone, 13, true},   {28, kShift, 13, true},   {28, kCtrl, 10, true},   {28, kAlt, 166, false},
      {53, kNone, 53, false},  {53, kShift, 53, false},  {53, kCtrl, 149, false}, {53, kAlt, 164, false},
      {55, kNone, 55, false},  {55, kShift, 55, false},  {55, kCtrl, 150, false}, {55, kAlt, 55, false},
  });
}

TEST(ExtendedCodeOf, FunctionKeys) {
  // Scans 59 to 68 are shifted by 25, 35 or 45 for Shift, Ctrl or Alt, so 64 with Ctrl gives 99.
  // Scans 87 and 88 start from 133 and 134 instead and go up by 2 per modifier column.
  ExpectCodes({
      {59, kNone, 59, false}, {59, kShift, 84, false}, {59, kCtrl, 94, false},  {59, kAlt, 104, false},
      {64, kCtrl, 99, false}, {67, kNone, 67, false},  {67, kCtrl, 102, false}, {68, kAlt, 113, false},
      {68, kShift, 93, false},
      {87, kNone, 133, false}, {87, kShift, 135, false}, {87, kCtrl, 137, false}, {87, kAlt, 139, false},
      {88, kNone, 134, false}, {88, kShift, 136, false}, {88, kCtrl, 138, false}, {88, kAlt, 140, false},
  });
}

TEST(ExtendedCodeOf, NavigationAndKeypadBlock) {
  // Ctrl column in order 71..83, then Alt: +80 except keypad -, 5, +.
  const int ctrl[13] = {119, 141, 132, 142, 115, 143, 116, 78, 117, 145, 118, 146, 147};
  // Indexed by scan - 71, like the Ctrl array. The exceptions sit at indices 3, 5 and 7 and hold
  // their own scan codes 74, 76 and 78.
  const int alt[13] = {151, 152, 153, 74, 155, 76, 157, 78, 159, 160, 161, 162, 163};
  std::vector<CodeCase> cases;
  for (int scan = 71; scan <= 83; ++scan) {
    cases.push_back({scan, kNone, scan, false});
    cases.push_back({scan, kShift, scan, false});
    cases.push_back({scan, kCtrl, ctrl[scan - 71], false});
    cases.push_back({scan, kAlt, alt[scan - 71], false});
  }
  ExpectCodes(cases);
}

TEST(ExtendedCodeOf, AltBeforeCtrlBeforeShift) {
  // Alt wins even where its column is just the scan code: 15 with Ctrl and Alt stays 15 and does
  // not become Ctrl's 148.
  ExpectCodes({{59, kShift | kCtrl, 94, false},
               {59, kCtrl | kAlt, 104, false},
               {59, kShift | kCtrl | kAlt, 104, false},
               {28, kCtrl | kAlt, 166, false},
               {15, kCtrl | kAlt, 15, false},
               {75, kShift | kCtrl, 115, false},
               {88, kShift | kAlt, 140, false}});
}

TEST(ExtendedCodeOf, OtherKeysGiveTheirScanCode) {
  // Includes 1 and 14, the direct neighbours of the top row's 2 to 13, and 0 and 255, the limits
  // of a byte.
  ExpectCodes({{30, kAlt, 30, false}, {27, kAlt, 27, false}, {1, kNone, 1, false},   {57, kCtrl, 57, false},
               {14, kAlt, 14, false}, {93, kNone, 93, false}, {0, kAlt, 0, false}, {255, kShift, 255, false}});
}

// ReadKey's table as its documentation writes it: a range of scan codes and,
// for none, Shift, Ctrl and Alt held, the entry's text. Read by the small
// interpreter below, so that every cell is checked against these words and
// not against a second copy of the numbers.
struct DocumentedRow {
  // Both ends are inclusive; a row for a single key has first equal to last.
  int first;
  int last;
  const char* none;
  const char* shift;
  const char* ctrl;
  const char* alt;
};

// The cell texts must keep to the phrasings Interpret recognises. Row ranges must not overlap,
// because the lookup keeps the last match, and the order matters because a later test picks rows 6
// and 7 by index.
const DocumentedRow kDocumentedTable[] = {
    {2, 13, "scan", "scan", "scan", "scan + 118"},
    {15, 15, "15", "15", "148", "15"},
    {28, 28, "13 as a character", "13 as a character", "10 as a character", "166"},
    {53, 53, "53", "53", "149", "164"},
    {55, 55, "55", "55", "150", "55"},
    {59, 68, "scan", "scan + 25", "scan + 35", "scan + 45"},
    {71, 83, "scan", "scan", "Ctrl table", "scan + 80 for 71-73, 75, 77, 79-83; scan for 74, 76, 78"},
    {87, 88, "133, 134", "135, 136", "137, 138", "139, 140"},
};

// "Ctrl table for scan codes 71 to 83 in order".
const int kDocumentedCtrlTable[] = {119, 141, 132, 142, 115, 143, 116, 78, 117, 145, 118, 146, 147};

// Text without the separator comes back whole as a single part, which callers rely on. The
// separator must not be empty, or the search position would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = text.find(by); at != std::string::npos; at = text.find(by, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + by.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// Whether a list such as "71-73, 75, 77" holds the scan code.
bool ListHolds(const std::string& list, int scan) {
  for (const std::string& item : Split(list, ", ")) {
    // A lone number such as "75" splits into one part, so front and back are the same and the
    // range is 75 to 75.
    const std::vector<std::string> ends = Split(item, "-");
    if (scan >= std::stoi(ends.front()) && scan <= std::stoi(ends.back())) return true;
  }
  return false;
}

// One cell's text for one scan code of its row.
ExtendedCode Interpret(const std::string& text, int scan, const DocumentedRow& row) {
  const auto code = [](int value) { return ExtendedCode{static_cast<std::uint8_t>(value), false}; };
  // This form has to be tested first. The Alt cell for 71 to 83 also starts with "scan + " and
  // contains commas, so a later check would take it for a plain sum and give 156 for scan 76.
  if (text.find(" for ") != std::string::npos) {  // "A for list; B for list"
    for (const std::string& clause : Split(text, "; ")) {
      const std::vector<std::string> parts = Split(clause, " for ");
      // The part before " for " is itself a simple cell, so it is evaluated by recursion. For scan
      // 76 the first list fails, the second holds it, and "scan" gives 76.
      if (ListHolds(parts.at(1), scan)) return Interpret(parts.at(0), scan, row);
    }
    ADD_FAILURE() << "no clause of \"" << text << "\" holds " << scan;
    return code(0);
  }
  if (text == "scan") return code(scan);
  if (text == "Ctrl table") return code(kDocumentedCtrlTable[scan - 71]);
  const std::string plus = "scan + ";
  // Searching backwards from position 0 makes this a prefix test. "scan + 25" for scan 59 gives
  // 84.
  if (text.rfind(plus, 0) == 0) return code(scan + std::stoi(text.substr(plus.size())));
  const std::string character = " as a character";
  // The size check comes first so that the subtraction in substr cannot wrap around.
  if (text.size() > character.size() && text.substr(text.size() - character.size()) == character) {
    // stoi stops at the first character that is not part of the number, so "13 as a character"
    // reads as 13.
    return ExtendedCode{static_cast<std::uint8_t>(std::stoi(text)), true};
  }
  const std::vector<std::string> per_key = Split(text, ", ");  // one entry per scan code of the row
  // Scan 88 in the row starting at 87 picks index 1 of "133, 134", giving 134. at() throws if a
  // cell lists fewer entries than the row has scan codes.
  if (per_key.size() > 1) return code(std::stoi(per_key.at(static_cast<std::size_t>(scan - row.first))));
  return code(std::stoi(text));
}

TEST(ExtendedCodeOf, EveryCellAgreesWithTheDocumentedTable) {
  for (int scan = 0; scan <= 255; ++scan) {
    const DocumentedRow* row = nullptr;
    for (const DocumentedRow& r : kDocumentedTable) {
      if (scan >= r.first && scan <= r.last) row = &r;
    }
    for (unsigned held = 0; held < 8; ++held) {
      // The first that applies of Alt, Ctrl, Shift, none; any other scan code gives itself.
      ExtendedCode want{static_cast<std::uint8_t>(scan), false};
      if (row != nullptr) {
        // The order of the conditions carries the precedence: with Ctrl and Alt both held, the Alt
        // column is read.
        const char* cell = (held & kAlt) ? row->alt : (held & kCtrl) ? row->ctrl : (held & kShift) ? row->shift : row->none;
        want = Interpret(cell, scan, *row);
      }
      const CodeCase c{scan, held, want.code, want.as_character};
      ExpectCodes({c});
    }
  }
}

TEST(ExtendedCodeOf, TheInterpreterReadsTheDocumentedExamples) {
  // Guards the test above: a misreading interpreter would check nothing.
  ExpectCodes({{59, kShift, 84, false}, {82, kNone, 82, false}, {83, kNone, 83, false}, {75, kCtrl, 115, false},
               {67, kNone, 67, false}, {53, kNone, 53, false}, {2, kAlt, 120, false}, {28, kNone, 13, true},
               {28, kCtrl, 10, true}, {83, kAlt, 163, false}, {74, kAlt, 74, false}, {78, kAlt, 78, false},
               {30, kAlt, 30, false}});
  // Row 6 covers 71 to 83. These checks call Interpret directly, with one scan from each clause of
  // the Alt cell (73 + 80 = 153, and 76 as itself) and the second entry of a per-key list.
  const DocumentedRow& navigation = kDocumentedTable[6];
  EXPECT_EQ(Interpret(navigation.alt, 73, navigation).code, 153);
  EXPECT_EQ(Interpret(navigation.alt, 76, navigation).code, 76);
  EXPECT_EQ(Interpret(kDocumentedTable[7].ctrl, 88, kDocumentedTable[7]).code, 138);
}

// ---- ReadKey's steps, over key events ----

KeyEvent Press(int scan, int ch = 0) {
  // The type is left at its default, which the tests count on being a press. A ch of 0 means the
  // event carries no character. The helpers below take the event by value and return a changed
  // copy, so they can be nested and a shared event is never altered.
  KeyEvent e;
  e.scan = static_cast<std::uint8_t>(scan);
  e.ch = static_cast<std::uint8_t>(ch);
  return e;
}
// Tells apart keys that share a scan code, such as the keypad / and the main /, or the right and
// the left Alt.
KeyEvent Enhanced(KeyEvent e) {
  e.enhanced = true;
  return e;
}
KeyEvent Shift(KeyEvent e) {
  e.shift = true;
  return e;
}
KeyEvent Ctrl(KeyEvent e) {
  e.ctrl = true;
  return e;
}
KeyEvent LeftAlt(KeyEvent e) {
  e.left_alt = true;
  return e;
}
KeyEvent RightAlt(KeyEvent e) {
  e.right_alt = true;
  return e;
}
// Only the type changes, so a release keeps the scan code, character and modifier flags of its
// press.
KeyEvent Release(KeyEvent e) {
  e.type = KeyEvent::Type::kRelease;
  return e;
}
KeyEvent Repeat(KeyEvent e) {
  e.type = KeyEvent::Type::kRepeat;
  return e;
}

// The events of the Alt keys themselves; their left_alt and right_alt flags are not set here.
const KeyEvent kLeftAltKey = Press(scan::kAlt);
const KeyEvent kRightAltKey = Enhanced(Press(scan::kAlt));

// Every code ReadKey would return for these events, in order.
std::vector<int> Codes(const std::vector<KeyEvent>& events) {
  KeyReader reader;
  std::vector<int> codes;
  for (const KeyEvent& e : events) {
    // Emptying the reader after each event keeps the codes in the order they arise, and Take is
    // called only while something is pending.
    reader.Accept(e);
    while (reader.HasPending()) codes.push_back(reader.Take());
  }
  return codes;
}

// The same events with each key taken whole, as ReadLine takes it, written
// as ReadKey's codes: both ways must agree.
std::vector<int> WholeKeyCodes(const std::vector<KeyEvent>& events) {
  KeyReader reader;
  std::vector<int> codes;
  for (const KeyEvent& e : events) {
    reader.Accept(e);
    if (!reader.HasPending()) continue;
    const KeyCode key = reader.TakeKey();
    EXPECT_FALSE(reader.HasPending());
    if (key.extended) codes.push_back(extended::kPrefix);
    codes.push_back(key.code);
  }
  return codes;
}

using Codes_ = std::vector<int>;

TEST(KeyReader, CharactersAndExtendedKeys) {
  struct Case {
    const char* what;
    KeyEvent event;
    Codes_ codes;
  };
  const Case cases[] = {
      {"a", Press(30, 'a'), {97}},
      {"Ctrl+C", Ctrl(Press(46, 3)), {3}},
      {"Esc", Press(1, 27), {27}},
      {"Enter", Press(28, 13), {13}},
      {"keypad Enter", Enhanced(Press(28, 13)), {13}},
      {"Ctrl+Enter", Ctrl(Press(28, 10)), {10}},
      {"Tab", Press(15, 9), {9}},
      {"Shift+Tab", Shift(Press(15, 9)), {0, 15}},
      {"F1", Press(59), {0, 59}},
      {"Shift+F1", Shift(Press(59)), {0, 84}},
      {"Insert", Enhanced(Press(82)), {0, 82}},
      {"Delete", Enhanced(Press(83)), {0, 83}},
      {"Ctrl+Left", Ctrl(Enhanced(Press(75))), {0, 115}},
      {"F9", Press(67), {0, 67}},
      {"Ctrl+F6", Ctrl(Press(64)), {0, 99}},
      {"Ctrl+F9", Ctrl(Press(67)), {0, 102}},
      {"keypad /", Enhanced(Press(53, '/')), {0, 53}},
      {"main /", Press(53, '/'), {47}},
      {"left Alt+1", LeftAlt(Press(2, '1')), {0, 120}},
      {"left Alt+]", LeftAlt(Press(27, ']')), {0, 27}},
      {"left Alt+A", LeftAlt(Press(30, 'a')), {0, 30}},
      {"right Alt+]", RightAlt(Press(27, ']')), {93}},
      {"Ctrl+2", Ctrl(Press(3, 0)), {0, 3}},
      {"keypad 5 without Num Lock", Press(76), {0, 76}},
      {"keypad 5 with Num Lock", Press(76, '5'), {53}},
      {"repeat acts as a press", Repeat(Press(30, 'a')), {97}},
      {"a release gives nothing", Release(Press(30, 'a')), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes({c.event}), c.codes) << c.what;
    EXPECT_EQ(WholeKeyCodes({c.event}), c.codes) << c.what << ", taken whole";
  }
}

TEST(KeyReader, ModifierAndLockKeysYieldNothing) {
  for (int code : {scan::kCtrl, scan::kLeftShift, scan::kRightShift, scan::kAlt, scan::kCapsLock, scan::kNumLock,
                   scan::kScrollLock}) {
    EXPECT_EQ(Codes({Press(code)}), Codes_{}) << code;
    EXPECT_EQ(Codes({Enhanced(Press(code))}), Codes_{}) << code;
    EXPECT_EQ(Codes({Release(Press(code))}), Codes_{}) << code;
  }
}

TEST(KeyReader, TwoStepCodeStaysPendingAfterTheZero) {
  KeyReader reader;
  reader.Accept(Press(59));
  ASSERT_TRUE(reader.HasPending());
  EXPECT_EQ(reader.Take(), 0);
  ASSERT_TRUE(reader.HasPending());
  EXPECT_EQ(reader.Take(), 59);
  EXPECT_FALSE(reader.HasPending());

  // Taken whole after its 0, what is left is the code alone.
  reader.Accept(Press(59));
  EXPECT_EQ(reader.Take(), 0);
  EXPECT_EQ(reader.TakeKey(), (KeyCode{59, false}));
  EXPECT_FALSE(reader.HasPending());
  reader.Accept(Press(59));
  EXPECT_EQ(reader.TakeKey(), (KeyCode{59, true}));
  EXPECT_FALSE(reader.HasPending());
}

// Alt held, keypad digits (scan codes) pressed and released, Alt released.
std::vector<KeyEvent> Compose(const KeyEvent& alt, std::initializer_list<int> scans) {
  std::vector<KeyEvent> events{alt};
  for (int scan : scans) {
    KeyEvent key = Press(scan);
    // Exactly one of the two flags is set on each digit, matching the Alt that frames the
    // sequence.
    key.left_alt = !alt.enhanced;
    key.right_alt = alt.enhanced;
    events.push_back(key);
    events.push_back(Release(key));
  }
  // Alt has to be released last, since that is when the composed code is delivered.
  events.push_back(Release(alt));
  return events;
}

TEST(KeyReader, AltKeypadComposition) {
  // Keypad digits: 7 8 9 / 4 5 6 / 1 2 3 / 0 are scans 71 72 73 / 75 76 77 / 79 80 81 / 82.
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {77, 76})), Codes_{65});        // 6, 5
  EXPECT_EQ(Codes(Compose(kRightAltKey, {77, 76})), Codes_{65});       // either Alt
  EXPECT_EQ(WholeKeyCodes(Compose(kLeftAltKey, {77, 76})), Codes_{65});  // a character, taken whole too
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {81, 82, 82})), Codes_{44});    // 3, 0, 0 = 300 mod 256
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {80, 76, 77})), Codes_{});      // 2, 5, 6 = 256 mod 256 = 0
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {82})), Codes_{});              // 0
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {82, 82, 79})), Codes_{1});     // 001
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {80, 77, 77})), Codes_{10});    // 266 mod 256
  EXPECT_EQ(Codes(Compose(kLeftAltKey, {80, 77, 77, 79})), Codes_{101}); // 2, 6, 6: 10; then 1: 101
}

TEST(KeyReader, NavigationKeysShareTheKeypadDigits) {
  // Alt+Home, Alt+Up: the navigation block's scan codes 71, 72 compose 7, 8.
  const KeyEvent home = LeftAlt(Enhanced(Press(71)));
  const KeyEvent up = LeftAlt(Enhanced(Press(72)));
  EXPECT_EQ(Codes({kLeftAltKey, home, Release(home), up, Release(up), Release(kLeftAltKey)}), Codes_{78});
  // Of 71..83 only Delete, keypad - and keypad + come through with Alt.
  EXPECT_EQ(Codes({LeftAlt(Enhanced(Press(83)))}), (Codes_{0, 163}));
  EXPECT_EQ(Codes({LeftAlt(Press(74, '-'))}), (Codes_{0, 74}));
  EXPECT_EQ(Codes({LeftAlt(Press(78, '+'))}), (Codes_{0, 78}));
  // No Alt key event comes before this one; the flag on the digit alone keeps it from giving its
  // character 53 or the pair 0, 76.
  EXPECT_EQ(Codes({RightAlt(Press(76, '5'))}), Codes_{});
}

TEST(KeyReader, OtherKeysDuringACompositionKeepIt) {
  const KeyEvent six = LeftAlt(Press(77));
  const KeyEvent five = LeftAlt(Press(76));
  const KeyEvent a = LeftAlt(Press(30, 'a'));
  // The code for Alt+A comes out at once, ahead of the composed 65, and the 5 typed afterwards
  // still joins the earlier 6.
  EXPECT_EQ(Codes({kLeftAltKey, six, Release(six), a, Release(a), five, Release(five), Release(kLeftAltKey)}),
            (Codes_{0, 30, 65}));
  // A composition of 0 leaves nothing behind: the next one starts afresh.
  const KeyEvent zero = LeftAlt(Press(82));
  // The digits have no release events here, so it is the press that adds a digit.
  EXPECT_EQ(Codes({kLeftAltKey, zero, Release(kLeftAltKey), kLeftAltKey, six, Release(kLeftAltKey)}), Codes_{6});
  // Releasing Alt with no composition yields nothing.
  EXPECT_EQ(Codes({kLeftAltKey, Release(kLeftAltKey)}), Codes_{});
}

}  // namespace
}  // namespace nthroots
