// One calculation through a real terminal: the result screens line by line
// and colour by colour, the refused answers, long listings and a German run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {


// The answers, then the wait for the command prompt.
void Calculate(PtyScreen& pty, const Answers& answers) {
  ASSERT_TRUE(AnswerQuestions(pty, answers));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
}

// The result screen as 80 columns show it: title, header, empty line, the
// root lines, then the command prompt.
std::vector<std::string> ResultRows(const std::string& header, const std::vector<std::string>& roots) {
  // Five lines stand before the roots, so root 1 is on row 6 as long as the header fits in 80
  // columns.
  std::vector<std::string> lines = {text::kTitle, text::kRule, "", header, ""};
  lines.insert(lines.end(), roots.begin(), roots.end());
  lines.push_back("");
  lines.push_back(text::kHitLine);
  lines.push_back(std::string(prompt::kCommand));
  // Wrapping comes last, so callers pass whole lines and a line longer than 80 characters becomes
  // several rows here.
  return WrapRows(lines, 80);
}

TEST(Calculation, KeysTypedBeforeTheProgramIsReadyCountAsTyped) {
  // Sent at once after the start, usually before the terminal is in raw
  // mode, where its line translation turns every Enter into a line feed.
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  // All six answers go out in one piece without waiting for a question; none may be lost or read
  // twice for the result to be right.
  ASSERT_TRUE(pty.Send("1\r0\r3\r3\r8\r0\r"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  ExpectScreen(pty, ResultRows("Calculation of 3th roots of Z =  8",
                               {"Root 1:  2", "Root 2: -1 + 1.732i", "Root 3: -1 - 1.732i"}));
}

TEST(Calculation, CubeRootsOf8RowByRowAndColourByColour) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  Calculate(pty, {"1", "0", "3", "3", "8", "0"});
  const auto rows = ResultRows("Calculation of 3th roots of Z =  8", {"Root 1:  2", "Root 2: -1 + 1.732i", "Root 3: -1 - 1.732i"});
  ASSERT_EQ(rows.size(), 13u);
  ExpectScreen(pty, rows);
  ExpectTitleColours(pty);
  EXPECT_EQ(pty.CursorRow(), 13);
  EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kCommand.size()) - 80 + 1);
}

struct ResultCase {
  const char* name;
  Answers answers;
  std::string header;
  std::vector<std::string> roots;
};

TEST(Calculation, ResultScreensOfEachEntryAndDisplayForm) {
  const ResultCase cases[] = {
      {"polar entry r = 4, T = pi, shown Cartesian", {"2", "1", "3", "2", "4", "3.141592653589793", false},
       "Calculation of 2th roots of Z =  4[cos(3.142) + sin(3.142)i]", {"Root 1:  0 + 2i", "Root 2:  0 - 2i"}},
      {"polar entry shown polar", {"2", "2", "3", "2", "4", "3.141592653589793", false},
       "Calculation of 2th roots of Z =  4[cos(3.142) + sin(3.142)i]",
       {"Root 1:  2[cos(1.571) + sin(1.571)i]", "Root 2:  2[cos(4.712) + sin(4.712)i]"}},
      {"0 + 0i", {"1", "0", "3", "3", "0", "0"}, "Calculation of 3th roots of Z =  0",
       {"Root 1:  0", "Root 2:  0", "Root 3:  0"}},
      {"separator alone and sign with separator", {"1", "0", "3", "2", ".", "-."}, "Calculation of 2th roots of Z =  0",
       {"Root 1:  0", "Root 2:  0"}},
      // The angle stays as typed: 7 is not brought below 2 pi first.
      {"exponential entry keeps its angle", {"3", "3", "3", "2", "1", "7", false}, "Calculation of 2th roots of Z =  1e^7i",
       {"Root 1:  1e^3.5i", "Root 2:  1e^6.642i"}},
      {"root index with a leading zero", {"1", "1", "3", "02", "0", "-4"}, "Calculation of 2th roots of Z =  -4i",
       {"Root 1: -1.414 + 1.414i", "Root 2:  1.414 - 1.414i"}},
      {"twelfth roots of 1: labels with two blanks up to 9", {"1", "0", "3", "12", "1", "0"},
       "Calculation of 12th roots of Z =  1",
       {"Root 1:   1", "Root 2:   0.866 + 0.5i", "Root 3:   0.5 + 0.866i", "Root 4:   i", "Root 5:  -0.5 + 0.866i",
        "Root 6:  -0.866 + 0.5i", "Root 7:  -1", "Root 8:  -0.866 - 0.5i", "Root 9:  -0.5 - 0.866i", "Root 10:  -i",
        "Root 11:  0.5 - 0.866i", "Root 12:  0.866 - 0.5i"}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    Calculate(pty, c.answers);
    ExpectScreen(pty, ResultRows(c.header, c.roots));
  }
}

TEST(Calculation, RefusedRootIndexesAskAgainWithoutAMessage) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  // 99999999999 reduced to 32 bits would be 1215752191: it is refused, not reduced.
  for (const std::string answer : {"1", "0", "-3", "2.0", "", "99999999999", "+3", " 3", "3 ", "x"}) {
    SCOPED_TRACE("root index \"" + answer + "\"");
    ASSERT_TRUE(pty.SendLine(answer));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
    EXPECT_EQ(pty.Row(pty.CursorRow() - 1), Trim(std::string(prompt::kRoot) + answer)) << pty.Dump();
    EXPECT_EQ(pty.Count("Complex number ("), 0) << pty.Dump();
  }
  ASSERT_TRUE(pty.SendLine("4"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
  EXPECT_EQ(pty.Row(pty.CursorRow() - 2), "");
  EXPECT_EQ(pty.Row(pty.CursorRow() - 1), "Complex number (Cartesian form):");
}

TEST(Calculation, ARefusedComponentAsksBothAgain) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "2"}));
  struct Pair {
    std::string a, b;
  } refused[] = {
      {"2.5.1", "0"}, {"0", "2-1"}, {"1e5", "0"}, {" 4", "0"}, {"2,5", "0"},
      {"", "0"},      {"0", ""},    {"+", "0"},   {"0", "-"},  {"4", "i"},
  };
  for (const Pair& p : refused) {
    SCOPED_TRACE("components \"" + p.a + "\" and \"" + p.b + "\"");
    ASSERT_TRUE(AnswerQuestions(pty, {.first = p.a, .second = p.b}));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
    EXPECT_EQ(pty.Row(pty.CursorRow() - 2), Trim(std::string(prompt::kReal) + p.a));
    EXPECT_EQ(pty.Row(pty.CursorRow() - 1), Trim(std::string(prompt::kImaginary) + p.b));
  }
  ASSERT_TRUE(pty.SendLine("+2.25"));
  ASSERT_TRUE(Answer(pty, prompt::kImaginary, "0"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  ExpectScreen(pty, ResultRows("Calculation of 2th roots of Z =  2.25", {"Root 1:  1.5", "Root 2: -1.5"}));
}

TEST(Calculation, HundredRootsScrollAndKeepTheirLabels) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  Calculate(pty, {"1", "0", "3", "100", "1", "0"});
  // Every row the listing wrote, the scrolled-off ones first.
  std::vector<std::string> rows = pty.Scrollback();
  for (int r = 1; r <= pty.Rows(); ++r) rows.push_back(pty.Row(r));
  std::size_t first = 0;
  while (first < rows.size() && rows[first].rfind("Root 1:", 0) != 0) ++first;
  ASSERT_LT(first + 100, rows.size()) << pty.Dump();
  EXPECT_EQ(rows[first - 2], "Calculation of 100th roots of Z =  1");
  for (int k = 1; k <= 100; ++k) {
    const std::string& row = rows[first + static_cast<std::size_t>(k) - 1];
    const std::string label = "Root " + std::to_string(k) + (k < 10 ? ":  " : ": ");
    ASSERT_EQ(row.rfind(label, 0), 0u) << "root " << k << ": \"" << row << "\"";
    // Then the sign column: a blank or a minus, and the number right after.
    ASSERT_GT(row.size(), label.size() + 1) << row;
    EXPECT_TRUE(row[label.size()] == ' ' || row[label.size()] == '-') << row;
    EXPECT_NE(row[label.size() + 1], ' ') << row;
  }
  EXPECT_EQ(rows[first], "Root 1:   1");
  EXPECT_EQ(rows[first + 25], "Root 26:  i");
  EXPECT_EQ(rows[first + 50], "Root 51: -1");
  EXPECT_EQ(rows[first + 75], "Root 76:  -i");
}

TEST(Calculation, GermanLocaleTakesAndShowsTheComma) {
  if (!LocaleAvailable("de_DE.UTF-8")) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
  }
  Options options;
  options.environment["LANG"] = "de_DE.UTF-8";
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  // The point is no separator here: both components are asked again.
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "2", "2.5", "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
  EXPECT_EQ(pty.Row(pty.CursorRow() - 2), std::string(prompt::kReal) + "2.5");
  ASSERT_TRUE(pty.SendLine("2,5"));
  ASSERT_TRUE(Answer(pty, prompt::kImaginary, "-0,5"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  // The angle of 2.5 - 0.5i is taken between 0 and 2 pi, so root 1 lies
  // half way round: -1.58894772... + 0.15733683...i.
  ExpectScreen(pty, ResultRows("Calculation of 2th roots of Z =  2,5 - 0,5i",
                               {"Root 1: -1,589 + 0,157i", "Root 2:  1,589 - 0,157i"}));

  // The polar display writes its angles with the comma too.
  ASSERT_TRUE(pty.Send("c"));
  Calculate(pty, {.form = "1", .display = "2", .root = "2", .first = "6,25", .second = "0"});
  ExpectScreen(pty, ResultRows("Calculation of 2th roots of Z =  6,25",
                               {"Root 1:  2,5[cos(0,000) + sin(0,000)i]", "Root 2:  2,5[cos(3,142) + sin(3,142)i]"}));
}

}  // namespace
}  // namespace nthroots::screen
