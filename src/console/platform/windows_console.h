#pragma once
// The Windows console: the only code that calls the console API for the
// dialogue. When standard input and output are both a console, the console is
// used as cells and key events (console/platform/cell_console.h): input without line
// editing, echo or processed input (Ctrl+C is the key with code 3), output
// drawn as blocks of cells (WriteConsoleOutputW) with wrapping and processed
// output off, the window moving down the screen buffer as the program's rows
// scroll, so that they stay in its scroll-back. Otherwise
// (a pipe, a file, NUL) bytes in and out as on POSIX, with CR LF line ends.
//
// At every end (the destructor, Ctrl+Break, closing the window, log-off,
// shut-down, a crash) the input and output modes, the code pages and the
// console's attribute are put back as found; the break and close events then
// take the system's default action.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/keys/key_event.h"
#include "console/platform/cell_console.h"
#include "console/platform/terminal_io.h"

namespace nthroots {

class WindowsConsole final : public TerminalIo, public CellConsole {
 public:
  /// Takes over the standard input and output handles.
  WindowsConsole();
  /// Takes over the given handles (HANDLEs; tests pass CONIN$ and CONOUT$).
  WindowsConsole(void* input, void* output);
  /// Gives the console back (same as Restore()).
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // TerminalIo: bytes, for a pipe or a file.
  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override;
  bool Write(const char* data, std::size_t length) override;
  WindowSize Size() override;
  bool TakeResized() override;
  std::uint64_t NowMs() override;
  OutputKind Output() const override { return cells_ ? OutputKind::kTerminal : OutputKind::kPlain; }
  InputKind Input() const override { return cells_ ? InputKind::kTerminal : InputKind::kStream; }
  bool Colours() const override { return cells_; }
  CellConsole* Cells() override { return cells_ ? this : nullptr; }

  // CellConsole: the console's own cells and key events.
  KeyStatus ReadKeyEvent(KeyEvent* event, int timeout_ms) override;
  std::uint8_t StartAttribute() const override { return start_attribute_; }
  std::optional<ConsolePalette> Palette() const override { return palette_; }
  bool PutCells(int column, int row, int width, std::span<const ConsoleCell> cells) override;
  bool ClearWindow(std::uint8_t attribute) override;
  bool ScrollUp(int rows) override;
  bool SetCursor(int column, int row) override;

  /// Idempotent and safe from the console's control thread: modes, code
  /// pages and attribute as found.
  static void Restore();

  /// After Write has failed: the reason when output was lost (a full disk,
  /// a closed or invalid handle), nullptr when the reader has simply gone
  /// (errors 109, 232, 233).
  const char* WriteFailure() const;

 private:
  void Start(void* input, void* output);
  bool TakeWindow();
  bool MoveWindow();

  void* in_ = nullptr;
  void* out_ = nullptr;
  bool cells_ = false;
  std::uint8_t start_attribute_ = 0x07;
  std::optional<ConsolePalette> palette_;
  // The window: its size and its top-left cell in the screen buffer, and
  // the buffer's size.
  WindowSize window_;
  int left_ = 0;
  int top_ = 0;
  WindowSize buffer_;
  bool have_window_ = false;
  bool resized_ = false;
  std::deque<KeyEvent> events_;
  char16_t high_surrogate_ = 0;
  std::string line_ends_;  // plain output with CR LF line ends
  unsigned long write_error_ = 0;
  std::string write_failure_;
};

/// One console key record as the program's key event, without the Windows
/// types: down or up, scan code, enhanced flag, the UTF-16 character (0:
/// none) and the control key state bits. Pure.
struct ConsoleKeyRecord {
  bool down = true;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan = 0;
  char16_t ch = 0;
  std::uint32_t control_state = 0;
};
KeyEvent KeyEventOfRecord(const ConsoleKeyRecord& record);

/// Whether a failed write's Windows error means that the reader has gone (a
/// pipe broken, being closed or not connected), not that output was lost.
bool IsReaderGoneError(unsigned long error);

/// Plain output with each "\n" written as "\r\n", as Windows tools expect
/// (the plain writer ends its lines with "\n" alone). Appends to out. Pure.
void AppendWithCrLf(std::string& out, std::string_view text);

}  // namespace nthroots
