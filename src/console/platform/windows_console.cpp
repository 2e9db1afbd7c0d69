#include "console/platform/windows_console.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <vector>

#include "text/charset.h"
#include "text/number_format.h"

namespace nthroots {
namespace {

constexpr DWORD kInputModeOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
// Bytes go into cells as glyphs; the writer wraps and scrolls itself.
constexpr DWORD kOutputModeOff =
    ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
constexpr std::size_t kRecordsPerRead = 64;
constexpr char16_t kEscape = 27;

// What Restore gives back. Plain globals: the control handler runs on a
// thread of its own.
struct SavedConsole {
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  bool in_console = false;
  bool out_console = false;
  bool cells = false;
  DWORD in_mode = 0;
  DWORD out_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  WORD attribute = 0;
};
SavedConsole g_saved;
std::atomic<bool> g_restore_due{false};
std::atomic<bool> g_cells{false};
std::terminate_handler g_previous_terminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

// Ctrl+C as the key records a console gives without processed input.
void QueueCtrlC() {
  constexpr WORD kScanC = 46;
  constexpr wchar_t kCtrlC = 3;
  INPUT_RECORD records[2] = {};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = 'C';
    key.wVirtualScanCode = kScanC;
    key.uChar.UnicodeChar = kCtrlC;
    key.dwControlKeyState = LEFT_CTRL_PRESSED;
  }
  DWORD written = 0;
  WriteConsoleInputW(g_saved.in, records, 2, &written);
}

BOOL WINAPI OnControl(DWORD type) {
  // On a console of cells Ctrl+C is a key. Without processed input it comes
  // as a key record; a console that sends the event all the same (wine does,
  // for Ctrl+C typed into its terminal) gets the key back in its place.
  if (type == CTRL_C_EVENT && g_cells) {
    QueueCtrlC();
    return TRUE;
  }
  // Ctrl+Break, closing the window, log-off, shut-down: the console as found,
  // then the system's default action.
  WindowsConsole::Restore();
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  WindowsConsole::Restore();
  return g_previous_filter != nullptr ? g_previous_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
  WindowsConsole::Restore();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Colours are 0x00BBGGRR.
Rgb RgbOf(COLORREF colour) {
  return {static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
          static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
}

// WriteConsoleOutputW takes less than 64 KiB of cells at a time on older
// Windows versions.
constexpr std::size_t kMostCellsPerCall = 16000;

}  // namespace

bool IsReaderGoneError(unsigned long error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

KeyEvent KeyEventOfRecord(const ConsoleKeyRecord& record) {
  KeyEvent event;
  event.type = record.down ? KeyEvent::Type::kPress : KeyEvent::Type::kRelease;
  event.scan = record.scan <= 0xFF ? static_cast<std::uint8_t>(record.scan) : 0;
  event.enhanced = (record.control_state & ENHANCED_KEY) != 0;
  char16_t ch = record.ch;
  // Some consoles (wine's) leave out Esc's character.
  if (ch == 0 && record.virtual_key == VK_ESCAPE) ch = kEscape;
  if (ch != 0) event.ch = IsSurrogate(ch) ? static_cast<std::uint8_t>('?') : ByteOfCodePoint(ch);
  event.shift = (record.control_state & SHIFT_PRESSED) != 0;
  event.ctrl = (record.control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  event.left_alt = (record.control_state & LEFT_ALT_PRESSED) != 0;
  event.right_alt = (record.control_state & RIGHT_ALT_PRESSED) != 0;
  return event;
}

void AppendWithCrLf(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', from)) {
    out.append(text.substr(from, at - from));
    out += "\r\n";
    from = at + 1;
  }
  out.append(text.substr(from));
}

WindowsConsole::WindowsConsole() { Start(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)); }

WindowsConsole::WindowsConsole(void* input, void* output) { Start(input, output); }

void WindowsConsole::Start(void* input, void* output) {
  in_ = input;
  out_ = output;
  SavedConsole saved;
  saved.in = in_;
  saved.out = out_;
  saved.in_console = GetConsoleMode(in_, &saved.in_mode) != 0;
  saved.out_console = GetConsoleMode(out_, &saved.out_mode) != 0;
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  cells_ = saved.in_console && saved.out_console;
  if (cells_) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (GetConsoleScreenBufferInfoEx(out_, &info) != 0) {
      saved.attribute = info.wAttributes;
      start_attribute_ = static_cast<std::uint8_t>(info.wAttributes & 0xFF);
      ConsolePalette palette;
      for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = RgbOf(info.ColorTable[i]);
      // A console that fills in no colours (wine's) tells nothing.
      if (std::any_of(palette.begin(), palette.end(), [&](Rgb c) { return c != palette[0]; })) palette_ = palette;
    } else {
      cells_ = false;
    }
  }
  saved.cells = cells_;
  g_saved = saved;
  g_cells = cells_;
  // Handlers first: from here on every end gives the console back.
  g_restore_due = true;
  SetConsoleCtrlHandler(OnControl, TRUE);
  g_previous_filter = SetUnhandledExceptionFilter(OnCrash);
  g_previous_terminate = std::set_terminate(OnTerminate);
  if (cells_) {
    TakeWindow();
    SetConsoleMode(in_, (saved.in_mode & ~kInputModeOff) | ENABLE_WINDOW_INPUT);
    SetConsoleMode(out_, saved.out_mode & ~kOutputModeOff);
  } else if (saved.out_console) {
    // Plain text on a console: the glyphs are UTF-8, as on POSIX.
    SetConsoleOutputCP(CP_UTF8);
  }
}

WindowsConsole::~WindowsConsole() {
  Restore();
  SetConsoleCtrlHandler(OnControl, FALSE);
  SetUnhandledExceptionFilter(g_previous_filter);
  std::set_terminate(g_previous_terminate);
}

void WindowsConsole::Restore() {
  if (!g_restore_due.exchange(false)) return;
  const SavedConsole& s = g_saved;
  if (s.out_console) {
    if (s.cells) {
      SetConsoleTextAttribute(s.out, s.attribute);
      SetConsoleMode(s.out, s.out_mode);
    }
    SetConsoleOutputCP(s.output_code_page);
  }
  if (s.in_console) {
    // Keys typed ahead do not reach the shell.
    if (s.cells) FlushConsoleInputBuffer(s.in);
    SetConsoleMode(s.in, s.in_mode);
    SetConsoleCP(s.input_code_page);
  }
}

bool WindowsConsole::TakeWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out_, &info) == 0) return false;
  buffer_ = {info.dwSize.X, info.dwSize.Y};
  WindowSize size;
  size.columns = info.srWindow.Right - info.srWindow.Left + 1;
  size.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (size.columns < 1 || size.rows < 1) return false;
  if (have_window_ && size.columns == window_.columns && size.rows == window_.rows) return false;
  have_window_ = true;
  // The window's place in the buffer is taken with its size only, so the
  // program keeps drawing where it began while the user scrolls the view.
  window_ = size;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  return true;
}

TerminalIo::ReadStatus WindowsConsole::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count,
                                            int /*timeout_ms*/) {
  // A byte stream never waits with a time limit: every byte is a key.
  *count = 0;
  if (capacity == 0) return ReadStatus::kTimeout;
  constexpr std::size_t kMostPerRead = 1 << 20;
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(capacity < kMostPerRead ? capacity : kMostPerRead);
  if (ReadFile(in_, buffer, want, &got, nullptr) == 0 || got == 0) return ReadStatus::kEnd;
  *count = got;
  return ReadStatus::kData;
}

bool WindowsConsole::Write(const char* data, std::size_t length) {
  line_ends_.clear();
  AppendWithCrLf(line_ends_, std::string_view(data, length));
  const char* p = line_ends_.data();
  std::size_t left = line_ends_.size();
  while (left > 0) {
    constexpr std::size_t kMostPerWrite = 1 << 20;
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(left < kMostPerWrite ? left : kMostPerWrite);
    if (WriteFile(out_, p, chunk, &written, nullptr) == 0 || written == 0) {
      write_error_ = GetLastError();
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}

const char* WindowsConsole::WriteFailure() const {
  if (write_error_ == 0 || IsReaderGoneError(write_error_)) return nullptr;
  auto& text = const_cast<std::string&>(write_failure_);
  char message[512];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, write_error_, 0,
                                 message, sizeof message, nullptr);
  text.assign(message, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "Windows error " + FormatInteger(static_cast<std::int32_t>(write_error_));
  return text.c_str();
}

WindowSize WindowsConsole::Size() { return window_; }

bool WindowsConsole::TakeResized() {
  if (!cells_) return false;
  const bool changed = TakeWindow() || resized_;
  resized_ = false;
  return changed;
}

std::uint64_t WindowsConsole::NowMs() { return GetTickCount64(); }

CellConsole::KeyStatus WindowsConsole::ReadKeyEvent(KeyEvent* event, int timeout_ms) {
  const std::uint64_t deadline = timeout_ms >= 0 ? NowMs() + static_cast<std::uint64_t>(timeout_ms) : 0;
  for (;;) {
    if (!events_.empty()) {
      *event = events_.front();
      events_.pop_front();
      return KeyStatus::kKey;
    }
    DWORD wait = INFINITE;
    if (timeout_ms >= 0) {
      const std::uint64_t now = NowMs();
      wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    const DWORD ready = WaitForSingleObject(in_, wait);
    if (ready == WAIT_TIMEOUT) return KeyStatus::kTimeout;
    if (ready != WAIT_OBJECT_0) return KeyStatus::kEnd;
    INPUT_RECORD records[kRecordsPerRead];
    DWORD n = 0;
    if (ReadConsoleInputW(in_, records, kRecordsPerRead, &n) == 0) return KeyStatus::kEnd;
    bool size_event = false;
    for (DWORD i = 0; i < n; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        size_event = true;
        resized_ = true;
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;  // mouse, focus, menu
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      ConsoleKeyRecord record;
      record.down = key.bKeyDown != 0;
      record.virtual_key = key.wVirtualKeyCode;
      record.scan = key.wVirtualScanCode;
      record.ch = static_cast<char16_t>(key.uChar.UnicodeChar);
      record.control_state = key.dwControlKeyState;
      // A character beyond the 16-bit range comes as two records: one key.
      if (record.down && IsHighSurrogate(record.ch)) {
        high_surrogate_ = record.ch;
        continue;
      }
      if (record.down && IsSurrogate(record.ch) && high_surrogate_ == 0) continue;
      high_surrogate_ = 0;
      const KeyEvent converted = KeyEventOfRecord(record);
      events_.push_back(converted);
      for (WORD r = 1; record.down && r < key.wRepeatCount; ++r) {
        KeyEvent repeat = converted;
        repeat.type = KeyEvent::Type::kRepeat;
        events_.push_back(repeat);
      }
    }
    if (events_.empty() && size_event) return KeyStatus::kTimeout;
  }
}

bool WindowsConsole::PutCells(int column, int row, int width, std::span<const ConsoleCell> cells) {
  if (width < 1) return true;
  const std::size_t columns = static_cast<std::size_t>(width);
  const std::size_t rows = cells.size() / columns;
  // The block's place in the buffer, cut to the buffer: rows above its top
  // have gone from the scroll-back, cells right of it do not exist.
  const int left = left_ + column - 1;
  int top = top_ + row - 1;
  std::size_t first_row = 0;
  if (top < 0) {
    first_row = static_cast<std::size_t>(-top);
    top = 0;
  }
  const int right = std::min(left + width, buffer_.columns) - 1;
  if (left < 0 || right < left || first_row >= rows) return true;
  const std::size_t rows_per_call = std::max<std::size_t>(1, kMostCellsPerCall / columns);
  std::vector<CHAR_INFO> records;
  for (std::size_t r = first_row; r < rows && top < buffer_.rows;) {
    const std::size_t count = std::min({rows - r, rows_per_call, static_cast<std::size_t>(buffer_.rows - top)});
    records.resize(count * columns);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const ConsoleCell& cell = cells[r * columns + i];
      records[i].Char.UnicodeChar = static_cast<WCHAR>(cell.glyph);
      records[i].Attributes = cell.attribute;
    }
    SMALL_RECT area{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                    static_cast<SHORT>(top + static_cast<int>(count) - 1)};
    const COORD size{static_cast<SHORT>(width), static_cast<SHORT>(count)};
    if (WriteConsoleOutputW(out_, records.data(), size, COORD{0, 0}, &area) == 0) return false;
    r += count;
    top += static_cast<int>(count);
  }
  return true;
}

bool WindowsConsole::ClearWindow(std::uint8_t attribute) {
  DWORD done = 0;
  const auto width = static_cast<DWORD>(window_.columns);
  // A window as wide as the buffer is one run of cells.
  const bool one_run = left_ == 0 && window_.columns == buffer_.columns;
  for (int row = 0; row < window_.rows; row += one_run ? window_.rows : 1) {
    const COORD at{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + row)};
    const DWORD count = one_run ? width * static_cast<DWORD>(window_.rows) : width;
    if (FillConsoleOutputCharacterW(out_, L' ', count, at, &done) == 0 ||
        FillConsoleOutputAttribute(out_, attribute, count, at, &done) == 0) {
      return false;
    }
  }
  return SetCursor(1, 1);
}

// As the console scrolls for text written at its bottom: the window goes
// down the buffer while there is room, then the buffer's rows go up and
// its oldest ones are lost.
bool WindowsConsole::ScrollUp(int rows) {
  if (rows < 1) return true;
  const int room = buffer_.rows - (top_ + window_.rows);
  const int down = std::clamp(rows, 0, std::max(room, 0));
  if (down > 0) {
    top_ += down;
    if (!MoveWindow()) return false;
  }
  const int up = rows - down;
  if (up <= 0) return true;
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = start_attribute_;
  if (up >= buffer_.rows) {
    DWORD done = 0;
    const auto cells = static_cast<DWORD>(buffer_.columns) * static_cast<DWORD>(buffer_.rows);
    return FillConsoleOutputCharacterW(out_, L' ', cells, COORD{0, 0}, &done) != 0 &&
           FillConsoleOutputAttribute(out_, start_attribute_, cells, COORD{0, 0}, &done) != 0;
  }
  const SMALL_RECT moved{0, static_cast<SHORT>(up), static_cast<SHORT>(buffer_.columns - 1),
                         static_cast<SHORT>(buffer_.rows - 1)};
  return ScrollConsoleScreenBufferW(out_, &moved, nullptr, COORD{0, 0}, &blank) != 0;
}

// The console's window where the program draws, so it follows the listing.
bool WindowsConsole::MoveWindow() {
  const SMALL_RECT window{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                          static_cast<SHORT>(left_ + window_.columns - 1),
                          static_cast<SHORT>(top_ + window_.rows - 1)};
  return SetConsoleWindowInfo(out_, TRUE, &window) != 0;
}

bool WindowsConsole::SetCursor(int column, int row) {
  const COORD at{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)};
  return SetConsoleCursorPosition(out_, at) != 0;
}

}  // namespace nthroots
