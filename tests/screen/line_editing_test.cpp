// Typing an answer through a real terminal: the editing keys as xterm sends
// them, what the terminal then shows, and the answer the dialogue takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kBackspace = "\x7f";

// Settings Cartesian / standard / 3 digits; the first cycle's root prompt.
void ToRootPrompt(PtyScreen& pty) {
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
}

// Components 1 and 0, then the header names the root index taken.
void ExpectRootIndexTaken(PtyScreen& pty, const std::string& n) {
  ASSERT_TRUE(AnswerQuestions(pty, {.first = "1", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  EXPECT_EQ(pty.Row(4), "Calculation of " + n + "th roots of Z =  1") << pty.Dump();
}

struct EditCase {
  const char* name;
  std::string keys;
  std::string shown;  // the answer as the row shows it before Enter
  int at;             // the cursor's place: characters before it
  std::string n;      // the root index the dialogue takes
};

TEST(LineEditing, EditingKeysChangeTheAnswerAndTheRowAlike) {
  const EditCase cases[] = {
      {"Left, then a digit overwrites", "12" + kLeft + "3", "13", 2, "13"},
      {"Home, then a digit overwrites the first", "19" + kHome + "0", "09", 1, "9"},
      {"Left at the start does nothing", "1" + kLeft + kLeft + "2", "2", 1, "2"},
      {"Right moves over what is typed", "1" + kLeft + kRight + "0", "10", 2, "10"},
      {"End, then Backspace", "99" + kHome + kEnd + kBackspace, "9", 1, "9"},
      {"Backspace away from the end does nothing", "12" + kLeft + kBackspace, "12", 1, "12"},
      {"Ctrl+Y clears the line", "77\x19" "4", "4", 1, "4"},
      {"Ctrl+S is Backspace", "1\x13" "5", "5", 1, "5"},
      {"Ctrl+H is Backspace", "38\x08", "3", 1, "3"},
      {"Ctrl+Z does nothing", "3\x1a", "3", 1, "3"},
  };
  PtyScreen pty;
  ToRootPrompt(pty);
  bool first = true;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      // Any other key: the next cycle asks the root index on row 4.
      ASSERT_TRUE(pty.Send(" "));
      ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
    }
    const int row = first ? 19 : 4;
    first = false;
    ASSERT_TRUE(pty.Send(c.keys));
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.Row(row) == std::string(prompt::kRoot) + c.shown; })) << pty.Dump();
    EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kRoot.size()) + c.at + 1) << pty.Dump();
    ASSERT_TRUE(pty.Send("\r"));
    ExpectRootIndexTaken(pty, c.n);
  }
}

TEST(LineEditing, BackspaceAfterAWrapLeavesTheGlyphOnTheRowAbove) {
  PtyScreen pty;
  ToRootPrompt(pty);
  // 45 prompt columns and 35 typed ones fill row 19; the cursor wraps at once.
  ASSERT_TRUE(pty.Send(std::string(34, '0') + "9"));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorRow() == 20 && pty.CursorColumn() == 1; })) << pty.Dump();
  ASSERT_TRUE(pty.Send(kBackspace));
  ASSERT_TRUE(pty.WaitQuiet(80));
  EXPECT_EQ(pty.CursorRow(), 20);
  EXPECT_EQ(pty.CursorColumn(), 1);
  ASSERT_TRUE(pty.Send("3"));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Row(20) == "3"; })) << pty.Dump();
  EXPECT_EQ(pty.Row(19), std::string(prompt::kRoot) + std::string(34, '0') + "9");
  // The 9 is gone from the line: it reads 000...03.
  ASSERT_TRUE(pty.Send("\r"));
  ExpectRootIndexTaken(pty, "3");
}

TEST(LineEditing, CtrlJEndsTheLineAndTheRestAnswersTheNextQuestion) {
  PtyScreen pty;
  ToRootPrompt(pty);
  ASSERT_TRUE(pty.Send("3\x0a" "8\r"));
  // Byte 10 moves one row down and keeps the column.
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
  EXPECT_EQ(pty.Row(19), std::string(prompt::kRoot) + "3");
  EXPECT_EQ(pty.Row(20), std::string(prompt::kRoot.size() + 1, ' ') + "8");
  ASSERT_TRUE(pty.SendLine("0"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  EXPECT_EQ(pty.Row(4), "Calculation of 3th roots of Z =  8") << pty.Dump();
}

TEST(LineEditing, AnAnswerKeepsItsFirst254CharactersAndIgnoresTheRest) {
  PtyScreen pty;
  ToRootPrompt(pty);
  const std::string kept = std::string(253, '0') + "2";
  ASSERT_TRUE(pty.Send(kept + std::string(60, '5')));
  const std::vector<std::string> rows = WrapRows({std::string(prompt::kRoot) + kept}, 80);
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Row(22) == rows[3]; })) << pty.Dump();
  ASSERT_TRUE(pty.WaitQuiet(80));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(pty.Row(19 + r), rows[static_cast<std::size_t>(r)]) << pty.Dump();
  EXPECT_EQ(pty.Row(23), "") << "typing past 254 characters shows nothing\n" << pty.Dump();
  ASSERT_TRUE(pty.Send("\r"));
  ExpectRootIndexTaken(pty, "2");
}

TEST(LineEditing, TypedCharactersBeyondAsciiStandForTheirSingleByte) {
  // Each arrives as its Windows-1252 byte and is shown as that byte's glyph;
  // one with no such byte arrives as "?".
  struct Case {
    const char* name;
    std::string typed;
    std::string shown;
  } cases[] = {
      {"Latin-1 letter", "\xc3\xa9", "\xc3\xa9"},                // é is 0xE9
      {"euro sign", "\xe2\x82\xac", "\xe2\x82\xac"},             // € is 0x80
      {"OE ligature", "\xc5\x92", "\xc5\x92"},                   // Œ is 0x8C
      {"a character with no byte", "\xe4\xb8\xad", "?"},          // 中
      {"several", "a\xc3\xa9\xe2\x80\x94z", "a\xc3\xa9\xe2\x80\x94z"},  // — is 0x97
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ASSERT_TRUE(pty.SendLine(c.typed));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + c.shown) << pty.Dump();
  }
}

}  // namespace
}  // namespace nthroots::screen
