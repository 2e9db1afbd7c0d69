// The Windows console backend in a real console (wine gives one headless when
// standard input is a pseudo-terminal; see scripts/test_windows.sh). Keys go
// in as exact input records (WriteConsoleInputW), never through a console's
// own key translation; the screen is read back cell by cell with attributes.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/platform/windows_console.h"
#include "support/dialogue_texts.h"

namespace nthroots {
namespace {

using testing::prompt::kForm;
using testing::text::kTitle;

// Rows 1 to 12 of the first screen: the title, version line and help, then
// the first question's heading.
std::vector<std::string> FirstScreenRows() {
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
constexpr WORD kScanKeypadSlash = 53;
constexpr WORD kScanInsert = 82;
constexpr WORD kScanLeft = 75;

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
  out.push_back(Record(true, vk, scan, ch, state));
  out.push_back(Record(false, vk, scan, ch, state));
}

// Digits, letters, "." and "-" as their keys, then Enter when asked.
void Type(std::vector<INPUT_RECORD>& out, std::string_view text, bool enter = true) {
  for (const char c : text) {
    WORD scan = 0;
    WORD vk = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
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
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_,
                      OPEN_EXISTING, 0, nullptr);
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit_,
                       OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(in_, INVALID_HANDLE_VALUE) << "no console: run the test with a pseudo-terminal on its input";
    ASSERT_NE(out_, INVALID_HANDLE_VALUE);
    FlushConsoleInputBuffer(in_);
    SetConsoleTextAttribute(out_, 0x07);
  }
  void TearDown() override {
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
  }

  void Inject(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());
  }

  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }
  int Columns() {
    const auto info = Info();
    return info.srWindow.Right - info.srWindow.Left + 1;
  }

  // Window row (1-based) as UTF-16 cells and as attributes.
  std::wstring Cells(int row) {
    const auto info = Info();
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    SMALL_RECT area{info.srWindow.Left, static_cast<SHORT>(info.srWindow.Top + row - 1), info.srWindow.Right,
                    static_cast<SHORT>(info.srWindow.Top + row - 1)};
    ReadConsoleOutputW(out_, cells.data(), COORD{width, 1}, COORD{0, 0}, &area);
    std::wstring text;
    for (const CHAR_INFO& c : cells) text.push_back(c.Char.UnicodeChar);
    return text;
  }
  std::string Row(int row) {
    std::string text;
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

  SECURITY_ATTRIBUTES inherit_{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
};

TEST_F(WindowsConsoleTest, KeyRecordsBecomeReadKeyCodes) {
  constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED;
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
  for (const auto& c : cases) {
    for (const int code : c.codes) EXPECT_EQ(console.ReadKey(), code) << c.name;
  }
}

// A console that sends Ctrl+C as an event all the same (wine, for a typed
// Ctrl+C) still gives the program the key.
TEST_F(WindowsConsoleTest, CtrlCEventBecomesTheKey) {
  WindowsConsole backend(in_, out_);
  Console console(backend);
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
  Inject(keys);
  EXPECT_EQ(console.ReadLine(), "12");
  EXPECT_EQ(console.ReadLine(), "34");
}

TEST_F(WindowsConsoleTest, CellsTakeTheAttributeWrapAtOnceAndScrollInTheWindow) {
  SetConsoleTextAttribute(out_, 0x1F);
  const int columns = Columns();
  const int rows = Info().srWindow.Bottom - Info().srWindow.Top + 1;
  {
    WindowsConsole backend(in_, out_);
    Console console(backend);
    console.ClearScreen();
    console.SetTextColor(14);
    console.Write(std::string_view("Title"));
    console.SetTextColor(7);
    console.WriteLine(std::string_view(" \x01"));
    console.WriteLine(std::string(static_cast<std::size_t>(columns), 'w'));
    console.WriteLine(std::string_view("after"));
    console.Flush();
    EXPECT_EQ(Row(1), "Title ?");
    EXPECT_EQ(Cells(1)[6], L'\u263A') << "a control byte is drawn as its glyph";
    const std::vector<WORD> first = Attributes(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(first[static_cast<std::size_t>(i)], 0x1E) << i;
    EXPECT_EQ(first[5], 0x17);
    EXPECT_EQ(first[static_cast<std::size_t>(columns - 1)], 0x1F) << "cleared in the start attribute";
    EXPECT_EQ(Row(2), std::string(static_cast<std::size_t>(columns), 'w'));
    EXPECT_EQ(Row(3), "") << "a full row followed by the line end leaves an empty row";
    EXPECT_EQ(Row(4), "after");

    // Past the bottom row the window scrolls: "after" moves up.
    for (int i = 0; i < rows - 4; ++i) console.WriteLine(std::string_view("x"));
    console.Flush();
    EXPECT_EQ(Row(3), "after");
    EXPECT_EQ(Row(rows), "");
    EXPECT_EQ(Attributes(rows)[0], 0x17) << "the new bottom row takes the current attribute";
  }
  EXPECT_EQ(Info().wAttributes & 0xFF, 0x1F) << "the console's own attribute comes back";
  SetConsoleTextAttribute(out_, 0x07);
}

TEST_F(WindowsConsoleTest, ResizeIsFollowedBeforeTheNextWait) {
  const CONSOLE_SCREEN_BUFFER_INFO before = Info();
  constexpr SHORT kNarrow = 40;
  {
    WindowsConsole backend(in_, out_);
    Console console(backend);
    console.ClearScreen();
    // The window first, then the buffer: a buffer is never narrower than its window.
    const SMALL_RECT narrow{0, before.srWindow.Top, kNarrow - 1, before.srWindow.Bottom};
    ASSERT_TRUE(SetConsoleWindowInfo(out_, TRUE, &narrow));
    ASSERT_TRUE(SetConsoleScreenBufferSize(out_, COORD{kNarrow, before.dwSize.Y}));
    ASSERT_EQ(Columns(), kNarrow);
    std::vector<INPUT_RECORD> keys;
    Type(keys, std::string(kNarrow + 5, '7'));
    Inject(keys);
    EXPECT_EQ(console.ReadLine(), std::string(kNarrow + 5, '7'));
    console.Flush();
    EXPECT_EQ(Row(1), std::string(kNarrow, '7'));
    EXPECT_EQ(Row(2), "77777");
  }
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

TEST(CrLf, EveryLineFeedBecomesCrLf) {
  const struct {
    std::string_view in, out;
  } cases[] = {{"", ""}, {"a", "a"}, {"\n", "\r\n"}, {"a\nb\n", "a\r\nb\r\n"}, {"\rrow\n\n", "\rrow\r\n\r\n"}};
  for (const auto& c : cases) {
    std::string out = "kept";
    AppendWithCrLf(out, c.in);
    EXPECT_EQ(out, "kept" + std::string(c.out));
  }
}

}  // namespace
}  // namespace nthroots
