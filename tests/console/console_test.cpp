// The console operations over a scripted terminal: what ReadLine and
// ReadKey make of typed bytes, and what reaches the screen.

#include "console/console.h"

#include <gtest/gtest.h>

#include "support/fake_terminal.h"

namespace nthroots {
namespace {

using testing::FakeTerminal;

TEST(ConsoleTest, TypedCtrlGIsDrawnSoThatErasingItKeepsThePrompt) {
  FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  terminal.Type("\a\a\x7f\x7f" "25\n" "a\a\n");
  Console console(terminal);
  console.Write("? ");
  EXPECT_EQ(console.ReadLine(), "25");
  EXPECT_EQ(console.ReadLine(), "a\a");
  console.Flush();
  EXPECT_EQ(terminal.output, "? 25\na\u2022\n");
}

TEST(ConsoleTest, EscAloneIsDecidedAfterAPauseAndSequencesAtOnce) {
  FakeTerminal terminal;
  terminal.Type("\x1b");
  terminal.Pause();
  terminal.Type("\x1b[2~\x1b[20~");
  Console console(terminal);
  EXPECT_EQ(console.ReadKey(), 27);
  EXPECT_EQ(console.ReadKey(), 0);   // Insert
  EXPECT_EQ(console.ReadKey(), 82);
  EXPECT_EQ(console.ReadKey(), 0);   // F9
  EXPECT_EQ(console.ReadKey(), 67);
  EXPECT_THROW(console.ReadKey(), InputEnded);
}

TEST(ConsoleTest, WhatIsWrittenIsOutBeforeEveryWait) {
  FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  terminal.Type("x");
  Console console(terminal);
  console.Write("prompt ? ");
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(terminal.output, "prompt ? ");
}

}  // namespace
}  // namespace nthroots
