// Input that arrives as a stream (a pipe, a file): in a UTF-8 locale its
// characters are read as a terminal's are, otherwise one key per byte; and
// the end of the input says whether it came inside an answer.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/fake_terminal.h"
#include "text/locale_charset.h"

namespace nthroots {
namespace {

using testing::FakeTerminal;

/// The answer lines typed as bytes, and the echo, read through a console.
struct Read {
  std::string first, second, echo;
};

Read ReadTwoLines(const std::string& bytes, bool utf8, InputKind kind, bool split_each_byte) {
  SetLocaleCharsetIsUtf8(utf8);
  FakeTerminal terminal(OutputKind::kPlain, kind);
  if (split_each_byte) {
    for (char c : bytes) terminal.Type(std::string(1, c));
  } else {
    terminal.Type(bytes);
  }
  Read r;
  {
    Console console(terminal);
    r.first = console.ReadLine();
    r.second = console.ReadLine();
  }
  r.echo = terminal.output;
  SetLocaleCharsetIsUtf8(false);
  return r;
}

TEST(StreamInput, Utf8CharactersInAUtf8LocaleAreReadAsATerminalReadsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string first;  // the answer's bytes in the program's character set
    std::string echo;
  } cases[] = {
      {"a-umlaut", "\xc3\xa4\n1\n", "\xe4", "\xc3\xa4\n1\n"},
      {"euro sign (128)", "\xe2\x82\xac\n1\n", "\x80", "\xe2\x82\xac\n1\n"},
      {"no single-byte form", "\xe4\xb8\xad\xf0\x9f\x98\x80\n1\n", "??", "??\n1\n"},
      {"a stray continuation byte", "\xa4" "5\n1\n", "?5", "?5\n1\n"},
      {"a cut sequence, then a digit", "\xe2\x82" "5\n1\n", "?5", "?5\n1\n"},
      {"an overlong form", "\xc0\xaf\n1\n", "??", "??\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool split : {false, true}) {
      const Read stream = ReadTwoLines(c.bytes, true, InputKind::kStream, split);
      EXPECT_EQ(stream.first, c.first);
      EXPECT_EQ(stream.second, "1");
      EXPECT_EQ(stream.echo, c.echo);
      // The same bytes from a terminal give the same answer.
      std::string typed = c.bytes;
      for (char& ch : typed) {
        if (ch == '\n') ch = '\r';
      }
      const Read terminal = ReadTwoLines(typed, false, InputKind::kTerminal, split);
      EXPECT_EQ(terminal.first, stream.first);
    }
  }
}

TEST(StreamInput, OutsideAUtf8LocaleEveryByteIsAKey) {
  const Read r = ReadTwoLines("\xc3\xa4\n1\n", false, InputKind::kStream, false);
  EXPECT_EQ(r.first, "\xc3\xa4");
  EXPECT_EQ(r.echo, "\xc3\x83\xc2\xa4\n1\n");  // Windows-1252 glyphs of the two bytes: "Ã¤"
}

TEST(StreamInput, TheEndOfTheInputSaysWhetherALineWasBeingRead) {
  for (const char* bytes : {"", "12"}) {
    SCOPED_TRACE(bytes);
    FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
    terminal.Type(bytes);
    Console console(terminal);
    try {
      console.ReadLine();
      FAIL() << "no end";
    } catch (const InputEnded& ended) {
      EXPECT_TRUE(ended.in_line);
    }
  }
  FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  Console console(terminal);
  try {
    console.ReadKey();
    FAIL() << "no end";
  } catch (const InputEnded& ended) {
    EXPECT_FALSE(ended.in_line);
  }
}

}  // namespace
}  // namespace nthroots
