// The Windows console backend in a real console (wine gives one headless when
// standard input is a pseudo-terminal; see scripts/test_windows.sh). Keys go
// in as exact input records (WriteConsoleInputW), never through a console's
// own key translation; the screen is read back cell by cell with attributes.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/platform/windows_console.h"
#include "console/screen/cell_console_output.h"
#include "console/screen/colour_contrast.h"
#include "support/dialogue_texts.h"

namespace nthroots {
namespace {

using testing::prompt::kForm;
using testing::text::kTitle;

// Rows 1 to 12 of the first screen: the title, version line and help, then
// the first question's heading.
std::vector<std::string> FirstScreenRows() {
  // The question's own prompt, in row 13, is left out; the test waits for that row separately.
  std::vector<std::string> rows = testing::text::kTitleWithHelp;
  rows.push_back(testing::text::kFormHeading);
  return rows;
}

// Scan codes (PC set 1) of the keys the tests press.
constexpr WORD kScanEscape = 1;
constexpr WORD kScanEnter = 28;
constexpr WORD kScanCtrl = 29;
constexpr WORD kScanAlt = 56;
constexpr WORD kScanTab = 15;
constexpr WORD kScanA = 30;
constexpr WORD kScanC = 46;
constexpr WORD kScanQ = 16;
constexpr WORD kScanF1 = 59;
constexpr WORD kScanKeypad5 = 76;
constexpr WORD kScanKeypad6 = 77;
// The '/' key of the main block has the same scan code; ENHANCED_KEY in the record tells the
// keypad's key apart.
constexpr WORD kScanKeypadSlash = 53;
constexpr WORD kScanInsert = 82;
constexpr WORD kScanLeft = 75;

// The repeat count of 1 makes a record stand for one press. ch is 0 for a key that gives no
// character, such as F1 or Ctrl alone.
INPUT_RECORD Record(bool down, WORD vk, WORD scan, wchar_t ch, DWORD state) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = scan;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

// A key pressed and released.
void Tap(std::vector<INPUT_RECORD>& out, WORD vk, WORD scan, wchar_t ch, DWORD state = 0) {
  // The release carries the same character as the press, so a reader that took characters from
  // both would see each key twice.
  out.push_back(Record(true, vk, scan, ch, state));
  out.push_back(Record(false, vk, scan, ch, state));
}

// Digits, letters, "." and "-" as their keys, then Enter when asked.
void Type(std::vector<INPUT_RECORD>& out, std::string_view text, bool enter = true) {
  for (const char c : text) {
    WORD scan = 0;
    // The virtual key of a letter is its capital, so 'a' is sent with key 'A' while the character
    // stays 'a'. Digits are their own key codes.
    WORD vk = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The scan codes of the digit row run from 2 for '1' to 10 for '9', then 11 for '0', so '5'
    // gives 6. Letters keep 0.
    if (c >= '1' && c <= '9') scan = static_cast<WORD>(c - '1' + 2);
    if (c == '0') scan = 11;
    if (c == '.') vk = VK_OEM_PERIOD, scan = 52;
    if (c == '-') vk = VK_OEM_MINUS, scan = 12;
    Tap(out, vk, scan, static_cast<wchar_t>(c));
  }
  if (enter) Tap(out, VK_RETURN, kScanEnter, L'\r');
}

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CONIN$ and CONOUT$ name the console itself, so the tests reach it even when the standard
    // handles are redirected.
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_,
                      OPEN_EXISTING, 0, nullptr);
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_,
                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in_, INVALID_HANDLE_VALUE) << "no console: run the test with a pseudo-terminal on its input";
    ASSERT_NE(out_, INVALID_HANDLE_VALUE);
    // Keys left over from an earlier test would otherwise be read by this one.
    FlushConsoleInputBuffer(in_);
    SetConsoleTextAttribute(out_, 0x07);
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT in SetUp failed, so either handle may still be invalid
    // here.
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
  }

  void Inject(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  // Asked anew on each call because the window's place and size change when the screen scrolls or
  // a test resizes it.
  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }
  int Columns() {
    const auto info = Info();
    // Both edges belong to the window, so a window from 0 to 79 has 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
  }

  // Window row (1-based) as UTF-16 cells and as attributes.
  std::wstring Cells(int row) {
    const auto info = Info();
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    // Row 1 is the window's top row, which need not be row 0 of the screen buffer. Top and bottom
    // are the same row, so one line is read.
    SMALL_RECT area{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row - 1), info.srWindow.Right,
                    static_cast<SHORT>(info.srWindow.Top + row - 1)};
    ReadConsoleOutputW(out_, cells.data(), COORD{width, 1}, COORD{0, 0}, &area);
    std::wstring text;
    for (const CHAR_INFO& c : cells) text.push_back(c.Char.UnicodeChar);
    return text;
  }
  std::string Row(int row) {
    std::string text;
    // A character outside ASCII shows as '?', so a test that cares which one it is must look at
    // Cells. Trailing blanks go, and a blank row becomes an empty string.
    for (const wchar_t c : Cells(row)) text.push_back(c < 128 ? static_cast<char>(c) : '?');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::vector<WORD> Attributes(int row) {
    const auto info = Info();
    std::vector<WORD> attributes(static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1));
    DWORD read = 0;
    ReadConsoleOutputAttribute(out_, attributes.data(), static_cast<DWORD>(attributes.size()),
                               COORD{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row - 1)}, &read);
    return attributes;
  }
  // The attributes of a row as one letter each: Y for 0x0E, . for 0x07, ? else.
  std::string AttributeMap(int row) {
    std::string map;
    for (const WORD a : Attributes(row)) map.push_back(a == 0x0E ? 'Y' : a == 0x07 ? '.' : '?');
    return map;
  }

  // A buffer row (0-based) as text, '?' for what is not ASCII.
  std::string BufferRow(SHORT y) {
    const SHORT width = Info().dwSize.X;
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    SMALL_RECT area{0, y, static_cast<SHORT>(width - 1), y};
    ReadConsoleOutputW(out_, cells.data(), COORD{width, 1}, COORD{0, 0}, &area);
    std::string text;
    for (const CHAR_INFO& c : cells) text.push_back(c.Char.UnicodeChar < 128 ? static_cast<char>(c.Char.UnicodeChar) : '?');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Every cell of the window blank, the cursor in its top-left cell.
  void BlankWindow() {
    const auto info = Info();
    const auto width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    DWORD done = 0;
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      FillConsoleOutputCharacterW(out_, L' ', width, COORD{info.srWindow.Left, y}, &done);
    }
    SetConsoleCursorPosition(out_, COORD{info.srWindow.Left, info.srWindow.Top});
  }
  // The window row (1-based) that starts with the text, 0 when none does.
  int RowStartingWith(std::string_view text) {
    const auto info = Info();
    for (int row = 1; row <= info.srWindow.Bottom - info.srWindow.Top + 1; ++row) {
      if (Row(row).starts_with(text)) return row;
    }
    return 0;
  }
  // Generous waits: the machine may be busy.
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      if (done()) return true;
      Sleep(50);
    }
    return false;
  }
  bool WaitForRowStartingWith(std::string_view text) {
    return WaitFor([&] { return RowStartingWith(text) != 0; });
  }

  // The program with these arguments, its output and errors where given
  // (the console by default), its input the console.
  HANDLE StartProgram(const std::wstring& arguments, HANDLE out = nullptr, HANDLE err = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_;
    startup.hStdOutput = out != nullptr ? out : out_;
    startup.hStdError = err != nullptr ? err : out_;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" NTHROOTS_EXE_W L"\" " + arguments;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
      ADD_FAILURE() << "cannot start the program";
      return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
  }
  // Its exit status (99: it did not end in time).
  DWORD Finish(HANDLE process) {
    if (process == nullptr) return 99;
    DWORD status = 99;
    if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return status;
  }

  // TRUE makes the handles inheritable. The whole-program test needs that to hand them to its
  // child as standard handles.
  SECURITY_ATTRIBUTES inherit_{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
};

TEST_F(WindowsConsoleTest, KeyRecordsBecomeReadKeyCodes) {
  constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED;
  // A key without a character takes two reads, 0 and then a code; a character takes one. Ctrl can
  // change the code: Left with Ctrl gives 115, not its scan code 75. The two halves of a surrogate
  // pair give a single '?', and the Alt digits give nothing until Alt is released.
  const struct {
    const char* name;
    std::vector<INPUT_RECORD> records;
    std::vector<int> codes;
  } cases[] = {
      {"F1", {Record(true, VK_F1, kScanF1, 0, 0)}, {0, 59}},
      {"Insert", {Record(true, VK_INSERT, kScanInsert, 0, ENHANCED_KEY)}, {0, 82}},
      {"Ctrl+Left", {Record(true, VK_LEFT, kScanLeft, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED)}, {0, 115}},
      {"keypad /", {Record(true, VK_DIVIDE, kScanKeypadSlash, L'/', ENHANCED_KEY)}, {0, 53}},
      {"Shift+Tab", {Record(true, VK_TAB, kScanTab, L'\t', SHIFT_PRESSED)}, {0, 15}},
      {"Ctrl+C", {Record(true, 'C', kScanC, 3, LEFT_CTRL_PRESSED)}, {3}},
      {"Esc", {Record(true, VK_ESCAPE, kScanEscape, 27, 0)}, {27}},
      {"Esc without its character", {Record(true, VK_ESCAPE, kScanEscape, 0, 0)}, {27}},
      {"Ctrl+Enter", {Record(true, VK_RETURN, kScanEnter, L'\n', LEFT_CTRL_PRESSED)}, {10}},
      {"Alt+A", {Record(true, 'A', kScanA, L'a', kLeftAlt)}, {0, 30}},
      // AltGr is right Alt with left Ctrl: its character counts.
      {"AltGr+Q", {Record(true, 'Q', kScanQ, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, {'@'}},
      {"e acute", {Record(true, 0, 0, L'\u00E9', 0)}, {0xE9}},
      {"euro sign", {Record(true, 0, 0, L'\u20AC', 0)}, {0x80}},
      {"a character beyond 16 bits", {Record(true, 0, 0, 0xD83D, 0), Record(true, 0, 0, 0xDE00, 0)}, {'?'}},
      {"Ctrl alone, then a", {Record(true, VK_CONTROL, kScanCtrl, 0, LEFT_CTRL_PRESSED), Record(true, 'A', kScanA, L'a', 0)},
       {'a'}},
      // Alt held, keypad 6 and 5, Alt released: "A".
      {"Alt+keypad 6 5",
       {Record(true, VK_MENU, kScanAlt, 0, kLeftAlt), Record(true, VK_NUMPAD6, kScanKeypad6, 0, kLeftAlt),
        Record(false, VK_NUMPAD6, kScanKeypad6, 0, kLeftAlt), Record(true, VK_NUMPAD5, kScanKeypad5, 0, kLeftAlt),
        Record(false, VK_NUMPAD5, kScanKeypad5, 0, kLeftAlt), Record(false, VK_MENU, kScanAlt, 0, 0)},
       {65}},
  };
  // All records go in at once (wine's console adds keys of its own when an
  // injected Ctrl record is read while it waits for more).
  std::vector<INPUT_RECORD> records;
  for (const auto& c : cases) records.insert(records.end(), c.records.begin(), c.records.end());
  WindowsConsole backend(in_, out_);
  Console console(backend);
  Inject(records);
  // The cases share one queue, so a code too many or too few in one case shifts the later ones.
  // The first name reported is the one to look at.
  for (const auto& c : cases) {
    for (const int code : c.codes) EXPECT_EQ(console.ReadKey(), code) << c.name;
  }
}

// A console that sends Ctrl+C as an event all the same (wine, for a typed
// Ctrl+C) still gives the program the key.
TEST_F(WindowsConsoleTest, CtrlCEventBecomesTheKey) {
  WindowsConsole backend(in_, out_);
  Console console(backend);
  // Group 0 means the processes that share this console, this test among them. The backend is set
  // up first because the default action for Ctrl+C ends the process.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(console.ReadKey(), 3);
}

TEST_F(WindowsConsoleTest, CtrlEnterLeavesTheRestForTheNextLine) {
  WindowsConsole backend(in_, out_);
  Console console(backend);
  std::vector<INPUT_RECORD> keys;
  Type(keys, "12", false);
  Tap(keys, VK_RETURN, kScanEnter, L'\n', LEFT_CTRL_PRESSED);
  Type(keys, "34");
  // The second line is already queued when the first ReadLine returns, so a reader that dropped
  // waiting keys at the end of a line would lose "34".
  Inject(keys);
  EXPECT_EQ(console.ReadLine(), "12");
  EXPECT_EQ(console.ReadLine(), "34");
}

TEST_F(WindowsConsoleTest, CellsTakeTheAttributeWrapAtOnceAndScrollInTheWindow) {
  // The high four bits are the background. Starting from 1 there, and not 0, shows that a text
  // colour replaces just the low four: 14 gives 0x1E and 7 gives 0x17.
  SetConsoleTextAttribute(out_, 0x1F);
  const int columns = Columns();
  const int rows = Info().srWindow.Bottom - Info().srWindow.Top + 1;
  {
    // The inner block ends both objects before the last check, which expects the start attribute
    // back.
    WindowsConsole backend(in_, out_);
    Console console(backend);
    console.ClearScreen();
    console.SetTextColor(14);
    console.Write(std::string_view("Title"));
    console.SetTextColor(7);
    console.WriteLine(std::string_view(" \x01"));
    // The last 'w' fills row 2 and moves the cursor to row 3 at once; the line end then moves it
    // to row 4.
    console.WriteLine(std::string(static_cast<std::size_t>(columns), 'w'));
    console.WriteLine(std::string_view("after"));
    console.Flush();
    EXPECT_EQ(Row(1), "Title ?");
    EXPECT_EQ(Cells(1)[6], L'\u263A') << "a control byte is drawn as its glyph";
    const std::vector<WORD> first = Attributes(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(first[static_cast<std::size_t>(i)], 0x1E) << i;
    EXPECT_EQ(first[5], 0x17);
    // Nothing was written to this cell after ClearScreen, so it still has the attribute from
    // before SetTextColor.
    EXPECT_EQ(first[static_cast<std::size_t>(columns - 1)], 0x1F) << "cleared in the start attribute";
    EXPECT_EQ(Row(2), std::string(static_cast<std::size_t>(columns), 'w'));
    EXPECT_EQ(Row(3), "") << "a full row followed by the line end leaves an empty row";
    EXPECT_EQ(Row(4), "after");

    // Past the bottom row the window scrolls: "after" moves up.
    for (int i = 0; i < rows - 4; ++i) console.WriteLine(std::string_view("x"));
    console.Flush();
    // The cursor stood in row 5, and rows - 4 line ends take it one past the bottom. The window
    // scrolls by one, from row 4 to row 3 for this text.
    EXPECT_EQ(Row(3), "after");
    EXPECT_EQ(Row(rows), "");
    EXPECT_EQ(Attributes(rows)[0], 0x17) << "the new bottom row takes the current attribute";
  }
  // The mask keeps the two colour digits and ignores the other attribute bits.
  EXPECT_EQ(Info().wAttributes & 0xFF, 0x1F) << "the console's own attribute comes back";
  SetConsoleTextAttribute(out_, 0x07);
}

TEST_F(WindowsConsoleTest, ResizeIsFollowedBeforeTheNextWait) {
  const CONSOLE_SCREEN_BUFFER_INFO before = Info();
  constexpr SHORT kNarrow = 40;
  {
    WindowsConsole backend(in_, out_);
    Console console(backend);
    // The backend starts and clears at the old width, so it has to notice the change made below.
    console.ClearScreen();
    // The window first, then the buffer: a buffer is never narrower than its window.
    const SMALL_RECT narrow{0, before.srWindow.Top, kNarrow - 1, before.srWindow.Bottom};
    ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &narrow));
    ASSERT_TRUE(SetConsoleScreenBufferSize(out_, COORD{kNarrow, before.dwSize.Y}));
    ASSERT_EQ(Columns(), kNarrow);
    std::vector<INPUT_RECORD> keys;
    // 45 characters are five more than a row holds: 40 fill row 1 and "77777" wraps to row 2. At
    // the old width a wider window would hold them in one row.
    Type(keys, std::string(kNarrow + 5, '7'));
    Inject(keys);
    EXPECT_EQ(console.ReadLine(), std::string(kNarrow + 5, '7'));
    console.Flush();
    EXPECT_EQ(Row(1), std::string(kNarrow, '7'));
    EXPECT_EQ(Row(2), "77777");
  }
  // Growing goes the other way round, buffer first and then window, because the window must fit in
  // the buffer.
  SetConsoleScreenBufferSize(out_, before.dwSize);
  SetConsoleWindowInfo(out_, TRUE, &before.srWindow);
}

// The real program in this console: its first screen cell by cell, Insert
// acting as R at the command prompt, and ESC ending with status 0 and the
// console's modes, code pages and attribute as they were.
TEST_F(WindowsConsoleTest, WholeProgramFirstScreenInsertAndEsc) {
  DWORD in_mode = 0, out_mode = 0;
  ASSERT_TRUE(GetConsoleMode(in_, &in_mode));
  ASSERT_TRUE(GetConsoleMode(out_, &out_mode));
  const UINT input_cp = GetConsoleCP();
  const UINT output_cp = GetConsoleOutputCP();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_;
  startup.hStdOutput = out_;
  startup.hStdError = out_;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" NTHROOTS_EXE_W L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);

  // Generous waits: the machine may be busy.
  const auto wait_for_row = [&](int row, std::string_view text) {
    for (int i = 0; i < 600; ++i) {
      if (Row(row) == text) return true;
      Sleep(50);
    }
    return false;
  };
  ASSERT_TRUE(wait_for_row(13, std::string(kForm.substr(0, kForm.size() - 1)))) << Row(13);
  const std::vector<std::string> rows = FirstScreenRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  const int columns = Columns();
  const std::string yellow_title = std::string(kTitle.size(), 'Y') + std::string(static_cast<std::size_t>(columns) - kTitle.size(), '.');
  for (int row = 1; row <= 13; ++row) {
    EXPECT_EQ(AttributeMap(row), row <= 2 ? yellow_title : std::string(static_cast<std::size_t>(columns), '.'))
        << "row " << row;
  }
  CONSOLE_SCREEN_BUFFER_INFO info = Info();
  EXPECT_EQ(info.dwCursorPosition.X - info.srWindow.Left, static_cast<SHORT>(kForm.size()));
  EXPECT_EQ(info.dwCursorPosition.Y - info.srWindow.Top, 12);

  // One calculation, then Insert at the command prompt: all settings again.
  std::vector<INPUT_RECORD> keys;
  for (const char* answer : {"2", "3", "5", "3", "8", "0.5"}) Type(keys, answer);
  Inject(keys);
  ASSERT_TRUE(wait_for_row(8, "Root 3:  2e^4.35546i")) << Row(8);
  keys.clear();
  Tap(keys, VK_INSERT, kScanInsert, 0, ENHANCED_KEY);
  Inject(keys);
  ASSERT_TRUE(wait_for_row(4, testing::text::kFormHeading)) << Row(4);

  keys.clear();
  for (const char* answer : {"1", "1", "0", "2", "4", "0"}) Type(keys, answer);
  Inject(keys);
  ASSERT_TRUE(wait_for_row(7, "Root 2: -2 + 0i")) << Row(7);
  keys.clear();
  Tap(keys, VK_ESCAPE, kScanEscape, 27);
  Inject(keys);

  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 0u);
  DWORD in_after = 0, out_after = 0;
  GetConsoleMode(in_, &in_after);
  GetConsoleMode(out_, &out_after);
  EXPECT_EQ(in_after, in_mode);
  EXPECT_EQ(out_after, out_mode);
  EXPECT_EQ(GetConsoleCP(), input_cp);
  EXPECT_EQ(GetConsoleOutputCP(), output_cp);
  EXPECT_EQ(Info().wAttributes & 0xFF, 0x07);
}

// The console's colours as it tells them; wine's tells none, so the classic
// ones, as the program takes them too.
ConsolePalette PaletteOf(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  ConsolePalette palette = kClassicConsolePalette;
  if (GetConsoleScreenBufferInfoEx(out, &info) == 0) return palette;
  bool told = false;
  for (std::size_t i = 1; i < palette.size(); ++i) told = told || info.ColorTable[i] != info.ColorTable[0];
  if (!told) return palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const COLORREF c = info.ColorTable[i];
    palette[i] = {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                  static_cast<std::uint8_t>((c >> 16) & 0xFF)};
  }
  return palette;
}

// On a light console (black on white, black on grey) and on dark ones, the
// program's rows read: every cell keeps the console's background, every
// glyph on a light one meets the contrast rule's target, on a dark one it
// is the dialogue's yellow or grey; after ESC the attribute found is back.
TEST_F(WindowsConsoleTest, EverySchemeReadsAndItsAttributeComesBack) {
  const ConsolePalette palette = PaletteOf(out_);
  for (const WORD scheme : {WORD{0xF0}, WORD{0x70}, WORD{0x1F}, WORD{0x07}}) {
    SCOPED_TRACE(::testing::Message() << "console attribute " << std::hex << scheme);
    SetConsoleTextAttribute(out_, scheme);
    const auto check_window = [&](const char* screen) {
      const auto info = Info();
      const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
      int glyphs = 0;
      for (int row = 1; row <= rows; ++row) {
        const std::wstring cells = Cells(row);
        const std::vector<WORD> attributes = Attributes(row);
        for (std::size_t i = 0; i < cells.size(); ++i) {
          const int background = (attributes[i] >> 4) & 0x0F;
          const int foreground = attributes[i] & 0x0F;
          ASSERT_EQ(background, scheme >> 4) << screen << " row " << row << " column " << i + 1;
          if (cells[i] == L' ') continue;
          ++glyphs;
          const Rgb back = palette[static_cast<std::size_t>(background)];
          if (IsLightBackground(back)) {
            ASSERT_GE(ContrastRatio(palette[static_cast<std::size_t>(foreground)], back), kReadableContrast)
                << screen << " row " << row << " column " << i + 1;
          } else {
            ASSERT_TRUE(foreground == 0x0E || foreground == 0x07) << screen << " row " << row << ": " << foreground;
          }
        }
      }
      EXPECT_GT(glyphs, 100) << screen;
    };
    const HANDLE process = StartProgram(L"");
    ASSERT_TRUE(WaitForRowStartingWith(kForm.substr(0, kForm.size() - 1))) << Row(13);
    check_window("first screen");
    std::vector<INPUT_RECORD> keys;
    for (const char* answer : {"1", "0", "3", "3", "8", "0"}) Type(keys, answer);
    Inject(keys);
    ASSERT_TRUE(WaitForRowStartingWith("Hit S or R"));
    check_window("result screen");
    keys.clear();
    Tap(keys, VK_ESCAPE, kScanEscape, 27);
    Inject(keys);
    EXPECT_EQ(Finish(process), 0u);
    EXPECT_EQ(Info().wAttributes & 0xFF, scheme);
  }
  SetConsoleTextAttribute(out_, 0x07);
}

// In a buffer of 300 rows with a window of 25, a listing of 100 roots goes
// up into the buffer as the console itself scrolls: the header and every
// root stay there, the window shows the last rows, and what was above the
// window at the start is still there.
TEST_F(WindowsConsoleTest, TheListingScrollsIntoTheBuffer) {
  const CONSOLE_SCREEN_BUFFER_INFO before = Info();
  const SHORT width = before.dwSize.X;
  constexpr SHORT kBufferRows = 300;
  constexpr SHORT kWindowTop = 50;
  constexpr SHORT kWindowRows = 25;
  // The window first, then the buffer: a buffer is never smaller than its window.
  const SMALL_RECT small{0, 0, static_cast<SHORT>(width - 1), kWindowRows - 1};
  ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &small));
  ASSERT_TRUE(SetConsoleScreenBufferSize(out_, COORD{width, kBufferRows}));
  const SMALL_RECT window{0, kWindowTop, static_cast<SHORT>(width - 1), kWindowTop + kWindowRows - 1};
  ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &window));
  DWORD done = 0;
  FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width) * kBufferRows, COORD{0, 0}, &done);
  for (SHORT y = 0; y < kWindowTop; ++y) {
    const std::wstring mark = L"kept " + std::to_wstring(y);
    WriteConsoleOutputCharacterW(out_, mark.data(), static_cast<DWORD>(mark.size()), COORD{0, y}, &done);
  }

  const HANDLE process = StartProgram(L"");
  ASSERT_TRUE(WaitForRowStartingWith(kForm.substr(0, kForm.size() - 1)));
  std::vector<INPUT_RECORD> keys;
  for (const char* answer : {"1", "0", "3", "100", "1", "0"}) Type(keys, answer);
  Inject(keys);
  ASSERT_TRUE(WaitForRowStartingWith("Hit S or R"));
  const CONSOLE_SCREEN_BUFFER_INFO after = Info();
  std::vector<std::string> buffer;
  for (SHORT y = 0; y < kBufferRows; ++y) buffer.push_back(BufferRow(y));
  for (SHORT y = 0; y < kWindowTop; ++y) EXPECT_EQ(buffer[static_cast<std::size_t>(y)], "kept " + std::to_string(y));
  const auto header = std::find(buffer.begin(), buffer.end(), "Calculation of 100th roots of Z =  1");
  ASSERT_NE(header, buffer.end()) << "the header is in the buffer";
  ASSERT_GT(buffer.end() - header, 102);
  EXPECT_EQ(header[1], "");
  for (int k = 1; k <= 100; ++k) {
    EXPECT_TRUE(header[1 + k].starts_with("Root " + std::to_string(k) + ": ")) << header[1 + k];
  }
  EXPECT_EQ(after.srWindow.Bottom - after.srWindow.Top + 1, kWindowRows);
  EXPECT_GT(after.srWindow.Top, kWindowTop) << "the window has followed the listing";
  // The prompt's rows end at the window's bottom, the cursor after them.
  const auto prompt = std::find_if(header, buffer.end(), [](const std::string& row) { return row.starts_with("Hit S or R"); });
  ASSERT_NE(prompt, buffer.end());
  const auto prompt_row = static_cast<SHORT>(prompt - buffer.begin());
  EXPECT_GE(prompt_row, after.srWindow.Top) << "the window shows the last rows";
  EXPECT_EQ(after.dwCursorPosition.Y, after.srWindow.Bottom);
  for (SHORT y = static_cast<SHORT>(after.srWindow.Bottom + 1); y < kBufferRows; ++y) {
    EXPECT_EQ(buffer[static_cast<std::size_t>(y)], "") << "nothing below the window, row " << y;
  }

  keys.clear();
  Tap(keys, VK_ESCAPE, kScanEscape, 27);
  Inject(keys);
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_TRUE(BufferRow(prompt_row).starts_with("Hit S or R")) << "the last screen stays";
  SetConsoleWindowInfo(out_, TRUE, &small);
  SetConsoleScreenBufferSize(out_, before.dwSize);
  SetConsoleWindowInfo(out_, TRUE, &before.srWindow);
}

// Once the buffer is full its oldest rows go, as the console's own scrolling
// does: a buffer of 40 rows, the window of 25 at its bottom, then a listing
// of 100 roots leaves the last roots in order, up to the prompt.
TEST_F(WindowsConsoleTest, AFullBufferLosesItsOldestRows) {
  const CONSOLE_SCREEN_BUFFER_INFO before = Info();
  const SHORT width = before.dwSize.X;
  constexpr SHORT kBufferRows = 40;
  constexpr SHORT kWindowRows = 25;
  const SMALL_RECT small{0, 0, static_cast<SHORT>(width - 1), kWindowRows - 1};
  ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &small));
  ASSERT_TRUE(SetConsoleScreenBufferSize(out_, COORD{width, kBufferRows}));
  const SMALL_RECT bottom{0, kBufferRows - kWindowRows, static_cast<SHORT>(width - 1), kBufferRows - 1};
  ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &bottom));

  const HANDLE process = StartProgram(L"");
  ASSERT_TRUE(WaitForRowStartingWith(kForm.substr(0, kForm.size() - 1)));
  std::vector<INPUT_RECORD> keys;
  for (const char* answer : {"1", "0", "3", "100", "1", "0"}) Type(keys, answer);
  Inject(keys);
  ASSERT_TRUE(WaitForRowStartingWith("Hit S or R"));
  const CONSOLE_SCREEN_BUFFER_INFO after = Info();
  EXPECT_EQ(after.srWindow.Bottom, kBufferRows - 1) << "the window stays at the buffer's bottom";
  std::vector<std::string> buffer;
  for (SHORT y = 0; y < kBufferRows; ++y) buffer.push_back(BufferRow(y));
  const auto last = std::find_if(buffer.begin(), buffer.end(), [](const std::string& row) {
    return row.starts_with("Root 100: ");
  });
  ASSERT_NE(last, buffer.end());
  EXPECT_EQ(last[1], "");
  EXPECT_TRUE(last[2].starts_with("Hit S or R"));
  // Every row above the last root is the root before it, up to the top.
  const int last_row = static_cast<int>(last - buffer.begin());
  for (int y = 0; y < last_row; ++y) {
    EXPECT_TRUE(buffer[static_cast<std::size_t>(y)].starts_with("Root " + std::to_string(100 - last_row + y) + ": "))
        << "row " << y << ": " << buffer[static_cast<std::size_t>(y)];
  }
  keys.clear();
  Tap(keys, VK_ESCAPE, kScanEscape, 27);
  Inject(keys);
  EXPECT_EQ(Finish(process), 0u);
  SetConsoleWindowInfo(out_, TRUE, &small);
  SetConsoleScreenBufferSize(out_, before.dwSize);
  SetConsoleWindowInfo(out_, TRUE, &before.srWindow);
}

// A picture named in another script is written under that name, and a
// message that quotes a name shows it as typed in the console (UTF-16) and
// in a file (UTF-8).
TEST_F(WindowsConsoleTest, NamesInAnyScriptAreWrittenAndQuotedAsTyped) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"nthroots-\u0438\u043c\u0435\u043d\u0430-" +
                              std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring picture = folder + L"\\\u043a\u043e\u0440\u043d\u0438 \u6839.svg";
  const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_, OPEN_EXISTING,
                                  0, nullptr);
  EXPECT_EQ(Finish(StartProgram(L"\"--svg=" + picture + L"\" 3 8 0", null)), 0u);
  EXPECT_NE(GetFileAttributesW(picture.c_str()), INVALID_FILE_ATTRIBUTES) << "the picture under its own name";

  const std::wstring missing = folder + L"\\\u043d\u0435\u0442\\\u043a\u043e\u0440\u043d\u0438.svg";
  const std::wstring quoted = L"cannot write '" + missing + L"'";
  BlankWindow();
  EXPECT_EQ(Finish(StartProgram(L"\"--svg=" + missing + L"\" 3 8 0", null)), 1u);
  const auto info = Info();
  std::wstring window;
  for (int row = 1; row <= info.srWindow.Bottom - info.srWindow.Top + 1; ++row) window += Cells(row);
  EXPECT_NE(window.find(quoted), std::wstring::npos) << "the name as typed in the console";

  const std::wstring log = folder + L"\\errors.txt";
  const HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit_, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(Finish(StartProgram(L"\"--svg=" + missing + L"\" 3 8 0", null, file)), 1u);
  CloseHandle(file);
  CloseHandle(null);
  const HANDLE read = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  char bytes[4096];
  DWORD got = 0;
  ReadFile(read, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(read);
  const int units = WideCharToMultiByte(CP_UTF8, 0, quoted.data(), static_cast<int>(quoted.size()), nullptr, 0, nullptr,
                                        nullptr);
  std::string utf8(static_cast<std::size_t>(units), '\0');
  WideCharToMultiByte(CP_UTF8, 0, quoted.data(), static_cast<int>(quoted.size()), utf8.data(), units, nullptr, nullptr);
  EXPECT_NE(std::string(bytes, got).find(utf8), std::string::npos) << "the name as typed, in UTF-8, in a file";

  DeleteFileW(picture.c_str());
  DeleteFileW(log.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(CrLf, EveryLineFeedBecomesCrLf) {
  // A carriage return already in the text passes unchanged, and two line feeds in a row get one
  // each.
  const struct {
    std::string_view in, out;
  } cases[] = {{"", ""}, {"a", "a"}, {"\n", "\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"\rrow\n\n", "\rrow\r\n\r\n"}};
  for (const auto& c : cases) {
    // The text already there must survive, which shows that the function appends.
    std::string out = "kept";
    AppendWithCrLf(out, c.in);
    EXPECT_EQ(out, "kept" + std::string(c.out));
  }
}

}  // namespace
}  // namespace nthroots
