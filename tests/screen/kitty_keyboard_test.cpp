// A terminal that speaks the kitty keyboard protocol: the program switches it
// on, takes its key events (releases, Alt on the keypad, Ctrl+Enter) and
// switches it off again at every end, or the user's shell gets escape codes
// for every key.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

using kitty::Press;
using kitty::Release;
using kitty::Tap;
using kitty::Type;

// Num Lock on, as in the measured key events: the lock bit (128) is set.
constexpr int kAltNumLock = 1 + 2 + 128;

// Alt held while the keypad digits are tapped, then released.
std::string AltKeypad(std::string_view digits) {
  std::string bytes = Press(kitty::kLeftAlt, 1 + 128);
  for (char d : digits) bytes += Tap(kitty::kKeypad0 + (d - '0'), kAltNumLock);
  bytes += Release(kitty::kLeftAlt, kAltNumLock);
  return bytes;
}

Options Kitty() {
  Options options;
  options.kitty_keyboard = true;
  return options;
}

TEST(KittyKeyboard, AWholeDialogueInKeyEventsAndTheModePoppedAtTheEnd) {
  PtyScreen pty(Kitty());
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  EXPECT_EQ(pty.KeyboardModesPushed(), 1) << "the program asks for key events once it knows they exist";
  ASSERT_TRUE(pty.Send(Type("1")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
  EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + "1") << "a release types nothing";
  ASSERT_TRUE(pty.Send(Type("0")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDigits)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("3")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("3")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("8.0")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("0")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  EXPECT_EQ(pty.Row(4), "Calculation of 3th roots of Z =  8");
  EXPECT_EQ(pty.Row(7), "Root 2: -1 + 1.732i");
  ASSERT_TRUE(pty.Send(Tap(kitty::kEscape)));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  EXPECT_TRUE(TerminalGivenBack(pty));
}

TEST(KittyKeyboard, AltWithKeypadDigitsComposesOneCharacter) {
  struct Case {
    const char* digits;
    std::string shown;    // the form answer's row after the prompt
    const char* heading;  // the entry heading it leads to; nullptr: asked again
  } cases[] = {
      {"51", "3", "Complex number (exponential form):"},  // 51 is "3"
      {"65", "A", nullptr},                               // 65 is "A"
      {"300", ",", nullptr},                              // 300 mod 256 = 44
      {"256", "", "Complex number (Cartesian form):"},    // 0: nothing, an empty answer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Alt + keypad ") + c.digits);
    PtyScreen pty(Kitty());
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ASSERT_TRUE(pty.Send(AltKeypad(c.digits) + Tap(kitty::kEnter)));
    ASSERT_TRUE(pty.WaitForPrompt(c.heading ? prompt::kDisplay : prompt::kForm)) << pty.Dump();
    std::string row = std::string(prompt::kForm) + c.shown;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(pty.Row(13), row) << pty.Dump();
    if (c.heading) {
      ASSERT_TRUE(pty.Send(Type("0") + Type("3") + Type("2")));
      ASSERT_TRUE(pty.WaitForText(c.heading)) << pty.Dump();
    }
  }
}

TEST(KittyKeyboard, CtrlEnterEndsTheLineAndKeepsTheRestForTheNextQuestion) {
  PtyScreen pty(Kitty());
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.Send(Type("1") + Type("0") + Type("3")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("3", false) + Tap(kitty::kEnter, 1 + 4) + Type("8")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("0")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  EXPECT_EQ(pty.Row(4), "Calculation of 3th roots of Z =  8") << pty.Dump();
}

TEST(KittyKeyboard, TheModeIsPoppedOnEveryEnd) {
  struct Case {
    const char* name;
    int signal;
    ExitStatus status;
  } cases[] = {
      {"end of input at a question", 0, ExitStatus::Code(1)},
      {"SIGTERM", SIGTERM, ExitStatus::Signal(SIGTERM)},
      {"SIGHUP", SIGHUP, ExitStatus::Signal(SIGHUP)},
      {"SIGINT", SIGINT, ExitStatus::Signal(SIGINT)},
      {"SIGSEGV", SIGSEGV, ExitStatus::Signal(SIGSEGV)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty(Kitty());
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ASSERT_EQ(pty.KeyboardModesPushed(), 1);
    if (c.signal != 0) {
      pty.Kill(c.signal);
    } else {
      ASSERT_TRUE(pty.EndInput());
    }
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), c.status);
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

}  // namespace
}  // namespace nthroots::screen
