#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nthroots {
namespace {

// Keys as a script: text is typed character by character.
KeyCode Char(int code) { return {static_cast<std::uint8_t>(code), false}; }
KeyCode Extended(int code) { return {static_cast<std::uint8_t>(code), true}; }

struct Keys {
  std::vector<KeyCode> keys;
  Keys(const char* text) {
    for (const char* p = text; *p != 0; ++p) keys.push_back(Char(static_cast<unsigned char>(*p)));
  }
  Keys(KeyCode key) : keys{key} {}
};

const KeyCode kEnter = Char(13);
const KeyCode kBackspace = Char(8);
const KeyCode kCtrlS = Char(19);
const KeyCode kEsc = Char(27);
const KeyCode kCtrlY = Char(25);
const KeyCode kCtrlZ = Char(26);
const KeyCode kCtrlEnter = Char(10);
const KeyCode kLeft = Extended(75);
const KeyCode kHome = Extended(71);
const KeyCode kRight = Extended(77);
const KeyCode kEnd = Extended(79);
const KeyCode kKeypadSlash = Extended(53);
const KeyCode kF1 = Extended(59);
const KeyCode kUp = Extended(72);

std::vector<KeyCode> Script(std::initializer_list<Keys> parts) {
  std::vector<KeyCode> all;
  for (const Keys& k : parts) all.insert(all.end(), k.keys.begin(), k.keys.end());
  return all;
}

struct Run {
  std::vector<std::string> lines;  // every line returned, in order
  std::string echo;                // everything echoed
};

// ReadLine over and over, as the console runs it, until the keys run out.
Run Type(const std::vector<KeyCode>& keys) {
  LineEditor editor;
  Run run;
  auto start = [&] {
    while (auto line = editor.Start()) run.lines.push_back(*line);
  };
  start();
  for (const KeyCode& key : keys) {
    if (auto line = editor.Feed(key, run.echo)) {
      run.lines.push_back(*line);
      start();
    }
  }
  return run;
}

using Lines = std::vector<std::string>;

struct Case {
  const char* what;
  std::vector<KeyCode> keys;
  Lines lines;
  std::string echo;
};

void ExpectRuns(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Run run = Type(c.keys);
    EXPECT_EQ(run.lines, c.lines) << c.what;
    EXPECT_EQ(run.echo, c.echo) << c.what;
  }
}

TEST(LineEditor, TypingAndEnter) {
  ExpectRuns({
      {"plain text", Script({"12", kEnter}), {"12"}, "12\r\n"},
      {"only Enter", Script({kEnter}), {""}, "\r\n"},
      {"Tab and Ctrl+C are typed", Script({Char(9), Char(3), kEnter}), {"\t\x03"}, "\t\x03\r\n"},
      {"Esc clears instead of being typed", Script({"a", kEsc, "b", kEnter}), {"b"}, "a\b \bb\r\n"},
      {"Ctrl+Z does nothing", Script({"a", kCtrlZ, "b", kEnter}), {"ab"}, "ab\r\n"},
      {"keypad / types /", Script({"1", kKeypadSlash, "2", kEnter}), {"1/2"}, "1/2\r\n"},
      {"other extended keys do nothing",
       Script({"1", kF1, kUp, Extended(13), Extended(10), Extended(8), Extended(27), Extended(25), "2", kEnter}),
       {"12"}, "12\r\n"},
      {"characters with the codes of extended keys are typed",
       Script({Char(75), Char(71), Char(77), Char(79), Char(53), kEnter}), {"KGMO5"}, "KGMO5\r\n"},
      {"no text yet: no line", Script({"abc"}), {}, "abc"},
  });
}

TEST(LineEditor, CursorMovesAndOverwrite) {
  // Right echoes the byte it passes, which moves the screen cursor without an escape sequence. For
  // "abc", Home, Right, X the echo after the three \b is "a", then X lands on the b: "aXc".
  ExpectRuns({
      {"12, Left, 3 overwrites", Script({"12", kLeft, "3", kEnter}), {"13"}, "12\b3\r\n"},
      {"Enter after Left keeps the whole line", Script({"12", kLeft, kEnter}), {"12"}, "12\b\r\n"},
      {"Left at the start does nothing", Script({kLeft, "a", kLeft, kLeft, kEnter}), {"a"}, "a\b\r\n"},
      {"Home goes to the start", Script({"abc", kHome, "X", kEnter}), {"Xbc"}, "abc\b\b\bX\r\n"},
      {"Right re-outputs the byte passed", Script({"abc", kHome, kRight, "X", kEnter}), {"aXc"},
       "abc\b\b\baX\r\n"},
      {"Right at the end does nothing", Script({"ab", kRight, kEnter}), {"ab"}, "ab\r\n"},
      {"End outputs the rest", Script({"abc", kHome, kEnd, "d", kEnter}), {"abcd"}, "abc\b\b\babcd\r\n"},
      {"typing past the end moves the end", Script({"abc", kHome, "wxyz", kEnter}), {"wxyz"},
       "abc\b\b\bwxyz\r\n"},
  });
}

TEST(LineEditor, BackspaceOnlyAtTheEnd) {
  ExpectRuns({
      {"Backspace", Script({"ab", kBackspace, kEnter}), {"a"}, "ab\b \b\r\n"},
      {"Ctrl+S is Backspace", Script({"ab", kCtrlS, kEnter}), {"a"}, "ab\b \b\r\n"},
      {"away from the end it does nothing", Script({"12", kLeft, kBackspace, kEnter}), {"12"}, "12\b\r\n"},
      {"on an empty line it does nothing", Script({kBackspace, kCtrlS, kEnter}), {""}, "\r\n"},
      {"back at the end it works again", Script({"12", kLeft, kRight, kBackspace, kEnter}), {"1"},
       "12\b2\b \b\r\n"},
  });
}

TEST(LineEditor, EscAndCtrlYClearTheLine) {
  // Erasing runs backwards from the end, so the cursor has to get there first: two Lefts in "abc"
  // make Esc echo "bc" and then "\b \b" three times.
  ExpectRuns({
      {"Esc at the end", Script({"abc", kEsc, kEnter}), {""}, "abc\b \b\b \b\b \b\r\n"},
      {"Esc from the middle re-outputs the rest first", Script({"abc", kLeft, kLeft, kEsc, "x", kEnter}),
       {"x"}, "abc\b\bbc\b \b\b \b\b \bx\r\n"},
      {"Ctrl+Y from the start", Script({"ab", kHome, kCtrlY, kEnter}), {""}, "ab\b\bab\b \b\b \b\r\n"},
      {"Esc on an empty line", Script({kEsc, kEnter}), {""}, "\r\n"},
  });
}

TEST(LineEditor, AtMost254Bytes) {
  const std::string full(254, 'a');
  std::vector<KeyCode> typing(300, Char('a'));
  typing.push_back(kEnter);
  ExpectRuns({{"further typing is ignored", typing, {full}, full + "\r\n"}});

  // At the limit, editing still works: back one, overwrite, and Backspace at the end.
  std::vector<KeyCode> edit(254, Char('a'));
  for (const KeyCode& key : Script({kLeft, "b", "c", kBackspace, "d", kEnter})) edit.push_back(key);
  ExpectRuns({{"editing at the limit", edit, {std::string(253, 'a') + "d"}, full + "\bb\b \bd\r\n"}});
}

TEST(LineEditor, LineEndTypedInsideALine) {
  // The text is split at its 10 bytes when Enter comes. After "12" and Home, the 10 replaces the
  // 1, which leaves a line end and "2": the lines "" and "2".
  ExpectRuns({
      {"12, Ctrl+Enter, 34, Enter: two lines", Script({"12", kCtrlEnter, "34", kEnter}), {"12", "34"},
       "12\n34\r\n"},
      {"Ctrl+Enter at the end: then an empty line", Script({"12", kCtrlEnter, kEnter}), {"12", ""}, "12\n\r\n"},
      {"two line ends typed", Script({"1", kCtrlEnter, kCtrlEnter, "2", kEnter}), {"1", "", "2"},
       "1\n\n2\r\n"},
      {"a line end typed over the first byte", Script({"12", kHome, kCtrlEnter, kEnter}), {"", "2"},
       "12\b\b\n\r\n"},
  });
}

TEST(LineEditor, StoredLinesComeWithoutTyping) {
  LineEditor editor;
  std::string echo;
  ASSERT_FALSE(editor.Start());
  for (const KeyCode& key : Script({"12", kCtrlEnter, "34", kEnter})) {
    auto line = editor.Feed(key, echo);
    if (key == kEnter) {
      ASSERT_TRUE(line);
      EXPECT_EQ(*line, "12");
    } else {
      EXPECT_FALSE(line);
    }
  }
  // The next line is there at once, echoes nothing, and then the store is empty.
  EXPECT_EQ(editor.Start(), std::optional<std::string>("34"));
  EXPECT_FALSE(editor.Start());
  echo.clear();
  for (const KeyCode& key : Script({"5", kEnter})) {
    if (auto line = editor.Feed(key, echo)) {
      EXPECT_EQ(*line, "5");
    }
  }
  EXPECT_EQ(echo, "5\r\n");
}

}  // namespace
}  // namespace nthroots
