#include "console/console.h"

#include <array>
#include <cstdlib>

#include "console/keys/key_codes.h"
#include "console/platform/cell_console.h"
#include "console/screen/glyph_text.h"
#include "console/screen/plain_text_lines.h"
#include "text/locale_charset.h"
#include "text/number_format.h"

namespace nthroots {
namespace {

// An ESC (or an unfinished sequence) at the end of what has arrived is
// decided after this long without more bytes.
constexpr int kEscapeWaitMs = 50;

// Ctrl+Break pressed, as a terminal that reports every key sends it:
// Ctrl+backslash or Ctrl+Pause.
bool IsBreak(const KeyEvent& e) {
  return e.type == KeyEvent::Type::kPress && e.ctrl &&
         (e.ch == control::kCtrlBackslash || (e.scan == scan::kBreak && e.enhanced));
}

}  // namespace

Console::Console(TerminalIo& io) : io_(io), screen_(io), decoder_(io.Input()) {
  // tmux hands keypad Enter to its panes as a line feed: there it is Enter,
  // and Ctrl+Enter (10) cannot be told from it.
  const char* tmux = std::getenv("TMUX");
  if (io.Input() == InputKind::kTerminal && tmux != nullptr && *tmux != '\0') decoder_.SetLineFeedIsEnter(true);
  if (io.Input() == InputKind::kStream && LocaleCharsetIsUtf8()) decoder_.SetStreamUtf8(true);
}

Console::~Console() {
  try {
    // The shell's prompt starts on a row of its own, below the last screen
    // (a console of cells and its shell see to that themselves).
    if (io_.Output() == OutputKind::kTerminal && io_.Cells() == nullptr && !AtLineStart()) screen_.Put("\r\n");
    screen_.Flush();
  } catch (...) {
    // Nothing can be shown any more (the output has gone, or the page's
    // Ctrl+Break is still unwinding): the program is ending anyway, and a
    // destructor must not throw.
  }
}

// A new size is taken before every output and before each key's echo, so
// every row is laid out at the window's width, typed-ahead keys included; a
// repaint notice (the terminal taken back from a stop) is taken with it.
void Console::FollowResize() { screen_.TakeNotices(); }

void Console::ClearScreen() {
  FollowResize();
  screen_.ClearScreen();
}

void Console::SetTextColor(std::uint8_t colour) { screen_.SetTextColor(colour); }

// The writer itself also takes notices during long output (every few dozen
// lines and at each flush).
void Console::Write(std::string_view text) {
  FollowResize();
  screen_.Put(text);
}

void Console::Write(std::int32_t value) { Write(std::string_view(FormatInteger(value))); }

void Console::Write(char byte) { Write(std::string_view(&byte, 1)); }

void Console::WriteLine(std::string_view text) {
  FollowResize();
  screen_.Put(text);
  screen_.Put(std::string_view("\r\n", 2));
}

void Console::WriteLine(std::int32_t value) {
  Write(value);
  WriteLine();
}

void Console::Flush() { screen_.Flush(); }

void Console::ShowPicture(std::string_view svg, std::string_view description) {
  if (!io_.ShowsPictures()) return;
  screen_.Flush();
  io_.ShowPicture(svg, description);
}

// No resize check of its own: the writer takes notices on its clock.
void Console::WriteLines(std::string_view lines) { screen_.PutLines(lines); }

void Console::WriteLines(std::string_view lines, std::int64_t plain_line_feeds) {
  screen_.PutLines(lines, plain_line_feeds);
}

std::int64_t Console::PlainLineFeeds(std::string_view lines) { return nthroots::PlainLineFeeds(lines); }

bool Console::PlainByte(char byte) { return IsPlainAscii(static_cast<unsigned char>(byte)); }

KeyEvent Console::NextEvent() {
  if (CellConsole* cells = io_.Cells()) {
    // A console of cells delivers key events itself.
    for (;;) {
      screen_.Flush();
      FollowResize();
      KeyEvent event;
      const auto status = cells->ReadKeyEvent(&event, -1);
      if (status == CellConsole::KeyStatus::kKey) return event;
      if (status == CellConsole::KeyStatus::kEnd) throw InputEnded{};
    }
  }
  std::array<std::uint8_t, 4096> bytes{};
  for (;;) {
    if (auto event = decoder_.Next(false)) {
      if (io_.Input() == InputKind::kTerminal && IsBreak(*event)) {
        // Ctrl+Break ends the program; where that is ignored the key is dropped.
        io_.Break();
        continue;
      }
      return *event;
    }
    // Everything written is on the screen before the program waits.
    screen_.Flush();
    FollowResize();
    std::size_t count = 0;
    if (decoder_.Undecided()) {
      const auto status = io_.Read(bytes.data(), bytes.size(), &count, kEscapeWaitMs);
      // A notice is taken at the top; the rest of the sequence is waited for anew.
      if (status == TerminalIo::ReadStatus::kNotice) continue;
      if (status != TerminalIo::ReadStatus::kData) {
        if (auto event = decoder_.Next(true)) return *event;
        if (status == TerminalIo::ReadStatus::kEnd) throw InputEnded{};
        continue;
      }
    } else {
      const auto status = io_.Read(bytes.data(), bytes.size(), &count, -1);
      if (status == TerminalIo::ReadStatus::kEnd) {
        // Decide whatever is left before giving up.
        if (auto event = decoder_.Next(true)) return *event;
        throw InputEnded{};
      }
      if (status != TerminalIo::ReadStatus::kData) continue;
    }
    decoder_.Feed(bytes.data(), count);
  }
}

void Console::AwaitKey() {
  while (!reader_.HasPending()) reader_.Accept(NextEvent());
}

std::uint8_t Console::ReadKey() {
  AwaitKey();
  return reader_.Take();
}

std::string Console::ReadLine() {
  if (auto line = editor_.Start()) return *line;
  std::string echo;
  for (;;) {
    echo.clear();
    try {
      AwaitKey();
    } catch (InputEnded& ended) {
      ended.in_line = true;
      throw;
    }
    // The key whole; a code that ReadKey left behind its 0 comes as a character.
    auto line = editor_.Feed(reader_.TakeKey(), echo);
    FollowResize();
    // The editor's own output never holds 7: a 7 in the echo is a typed
    // Ctrl+G, drawn as its glyph so that cursor and line stay in step.
    std::string_view rest(echo);
    const char bell_byte = static_cast<char>(control::kBell);
    for (std::size_t bell = rest.find(bell_byte); bell != std::string_view::npos; bell = rest.find(bell_byte)) {
      Write(rest.substr(0, bell));
      screen_.PutGlyph(control::kBell);
      rest.remove_prefix(bell + 1);
    }
    if (!rest.empty()) Write(rest);
    if (line) return *line;
  }
}

}  // namespace nthroots
