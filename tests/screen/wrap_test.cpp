// Rows that wrap, seen through a real terminal: the program ends every row
// written into the last column itself, so every cell and the cursor are the
// same whether the terminal's auto-wrap is on (as the program leaves it) or
// was off before the program started; lines exactly as wide as the window,
// and the window's width changed between two calculations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

// The result screen of the cube roots of 8 (standard form, 3 digits) for a
// window `columns` wide.
std::vector<std::string> CubeRootsRows(int columns) {
  return WrapRows({text::kTitle, text::kRule, "", "Calculation of 3th roots of Z =  8", "", "Root 1:  2",
                   "Root 2: -1 + 1.732i", "Root 3: -1 - 1.732i", "", text::kHitLine, std::string(prompt::kCommand)},
                  columns);
}

// After the command prompt the cursor stands right of it, or, when the
// prompt filled its last row, in the left column of the row below.
void ExpectCursorAfterThePrompt(const PtyScreen& pty, const std::vector<std::string>& rows, int columns) {
  const int rest = static_cast<int>(prompt::kCommand.size()) % columns;
  const int row = static_cast<int>(rows.size()) + (rest == 0 ? 1 : 0);
  EXPECT_EQ(pty.CursorRow(), row) << pty.Dump();
  EXPECT_EQ(pty.CursorColumn(), rest + 1) << pty.Dump();
}

// 19 columns: the lines of roots 2 and 3 fill their row exactly and leave
// an empty row below them. Then 85 columns: the "Hit S or R" line fills its
// row. Then 89: the command prompt fills its row, and the cursor waits in
// the left column of the next.
TEST(Wrap, RowsExactlyAsWideAsTheWindowAndWidthChangesKeepCellsAndCursor) {
  const int widths[] = {19, 85, 89};
  for (bool wrap_off_before : {false, true}) {
    SCOPED_TRACE(wrap_off_before ? "auto-wrap off before the start" : "auto-wrap on");
    Options options;
    options.rows = 30;
    options.columns = widths[0];
    if (wrap_off_before) {
      options.arguments = {"-c", std::string(R"(printf '\033[?7l'; exec ")") + options.executable + "\""};
      options.executable = "/bin/sh";
    }
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
    for (std::size_t i = 0; i < std::size(widths); ++i) {
      const int columns = widths[i];
      SCOPED_TRACE(std::to_string(columns) + " columns");
      if (i > 0) {
        pty.Resize(30, columns);
        ASSERT_TRUE(pty.Send(" "));  // a new calculation with the same settings
      }
      ASSERT_TRUE(AnswerQuestions(pty, {.root = "3", .first = "8", .second = "0"}));
      const std::vector<std::string> rows = CubeRootsRows(columns);
      ASSERT_TRUE(pty.WaitUntil([&] {
        for (int r = 1; r <= pty.Rows(); ++r) {
          if (pty.Row(r) != (r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : "")) return false;
        }
        return true;
      })) << pty.Dump();
      ASSERT_TRUE(pty.WaitQuiet(100));
      ExpectScreen(pty, rows);
      ExpectCursorAfterThePrompt(pty, rows, columns);
    }
    EXPECT_EQ(pty.AutoWrap(), !wrap_off_before) << "the program leaves auto-wrap as it found it while it runs";
    ASSERT_TRUE(pty.Send("\x1b"));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  }
}

}  // namespace
}  // namespace nthroots::screen
