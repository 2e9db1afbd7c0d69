// The console operations over a scripted terminal: what ReadLine and
// ReadKey make of typed bytes, and what reaches the screen.

#include "console/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

TEST(ConsoleTest, ReadLineTakesKeysWholeAndACodeLeftBehindItsZeroAsACharacter) {
  FakeTerminal terminal(OutputKind::kPlain, InputKind::kTerminal);
  // Insert, of which ReadKey takes only the 0; then in the line "ab", Left,
  // Insert, Delete, "c", Home, End, keypad "/", Enter.
  terminal.Type("\x1b[2~" "ab\x1b[D\x1b[2~\x1b[3~c\x1b[H\x1b[F\x1bOo\r");
  Console console(terminal);
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadLine(), "Rac/");  // 82, Insert's code, is "R"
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

// A terminal whose reads can bring notices with them.
class NoticeTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;

  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override {
    if (notice_before_read > 0 && --notice_before_read == 0) {
      repaint = true;
      *count = 0;
      return ReadStatus::kNotice;
    }
    const ReadStatus status = FakeTerminal::Read(buffer, capacity, count, timeout_ms);
    // The window changes size once the keys are in, before they are echoed.
    if (resize_after_read && status == ReadStatus::kData) {
      size = *resize_after_read;
      resized = true;
      resize_after_read.reset();
    }
    return status;
  }
  bool TakeRepaint() override {
    const bool was = repaint;
    repaint = false;
    if (was) ++repaints;
    return was;
  }
  void Break() override { ++breaks; }

  std::optional<WindowSize> resize_after_read;
  int notice_before_read = 0;  // the n-th read brings a repaint notice instead
  bool repaint = false;
  int repaints = 0;
  int breaks = 0;
};

TEST(ConsoleTest, CtrlBreakFromATerminalEndsTheProgramAndIsNoKey) {
  struct Case {
    const char* name;
    InputKind input;
    std::string bytes;
    int breaks;
    std::vector<std::uint8_t> keys;  // what ReadKey returns before the input ends
  };
  const Case cases[] = {
      {"Ctrl+backslash, keyboard protocol", InputKind::kTerminal, "\x1b[92;5u\x1b[92;5:3ux", 1, {'x'}},
      {"Ctrl+Pause, keyboard protocol", InputKind::kTerminal, "\x1b[57362;5ux", 1, {'x'}},
      {"Pause alone is no key", InputKind::kTerminal, "\x1b[57362ux", 0, {'x'}},
      {"Ctrl+backslash byte from a terminal", InputKind::kTerminal, "\x1cx", 1, {'x'}},
      {"byte 28 in a stream is a key", InputKind::kStream, "\x1cx", 0, {28, 'x'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoticeTerminal terminal(OutputKind::kPlain, c.input);
    terminal.Type(c.bytes);
    Console console(terminal);
    std::vector<std::uint8_t> keys;
    try {
      for (;;) keys.push_back(console.ReadKey());
    } catch (const InputEnded&) {
    }
    EXPECT_EQ(terminal.breaks, c.breaks);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(ConsoleTest, PastedAnswersAreEchoedAtTheWindowsNewWidth) {
  // The window narrows to 12 columns after the paste is read, before any of
  // it is echoed: the window is drawn anew with the question's row going on
  // below, the answer echoed behind it, and the question written between
  // the answers wraps at 12.
  NoticeTerminal terminal;
  terminal.colours = false;
  terminal.size = {30, 10};
  terminal.Type("1\r22\r");
  terminal.resize_after_read = WindowSize{12, 10};
  Console console(terminal);
  console.Write("first question ? ");
  EXPECT_EQ(console.ReadLine(), "1");
  console.Write("second question ? ");
  EXPECT_EQ(console.ReadLine(), "22");
  console.Flush();
  EXPECT_EQ(terminal.output,
            "first question ? "
            "\x1b[H\x1b[2J\x1b[1Hfirst questi\x1b[2Hon ?\x1b[2;6H1\r\n"
            "second quest\r\nion ? 22\r\n");
}

TEST(ConsoleTest, ANoticeWhileASequenceIsOnItsWayRepaintsAndKeepsTheSequenceWhole) {
  NoticeTerminal terminal;
  terminal.colours = false;
  terminal.size = {20, 3};
  terminal.Type("\x1b");
  terminal.Type("[2~x");
  terminal.notice_before_read = 2;  // the read that waits for the rest
  Console console(terminal);
  console.Write("? ");
  EXPECT_EQ(console.ReadKey(), 0);  // Insert, not Esc and then "[2~"
  EXPECT_EQ(console.ReadKey(), 82);
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(terminal.repaints, 1);
  EXPECT_EQ(terminal.output, "? \x1b[H\x1b[2J\x1b[1H?\x1b[1;3H");
}

}  // namespace
}  // namespace nthroots
