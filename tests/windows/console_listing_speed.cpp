// How long a long listing takes in a real console, beside `type` of the
// same text in the same console: a measurement, not a test (run it with
// scripts/test_windows.sh --speed, which gives it a console under wine).
//
//   console_listing_speed <nthroots.exe> <roots> <runs> [buffer rows]
//
// The console gets a window of 80 x 25 in a buffer of 9001 rows (as a new
// console has on Windows 10), or of the rows given. Each run, side by side: `type` of the listing's text
// (the one-shot command's output), from its start to its end; then the
// dialogue, from the last Enter of its answers until the prompt after the
// list is on the screen. Prints the median of each and their ratio.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr SHORT kColumns = 80;
constexpr SHORT kRows = 25;
constexpr SHORT kDefaultBufferRows = 9001;
constexpr WORD kScanEnter = 28;
constexpr DWORD kPollMs = 5;

SECURITY_ATTRIBUTES g_inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
HANDLE g_in;
HANDLE g_out;

double NowSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HANDLE Start(std::wstring command, HANDLE out) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = g_in;
  startup.hStdOutput = out;
  startup.hStdError = g_out;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %ls\n", command.c_str());
    std::exit(1);
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

void Finish(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

// Whether a row of the window starts with the text.
bool WindowShows(const wchar_t* text) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(g_out, &info);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(kColumns) * kRows);
  SMALL_RECT area = info.srWindow;
  ReadConsoleOutputW(g_out, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &area);
  const std::size_t length = std::wcslen(text);
  for (std::size_t row = 0; row < kRows; ++row) {
    std::size_t i = 0;
    while (i < length && cells[row * kColumns + i].Char.UnicodeChar == text[i]) ++i;
    if (i == length) return true;
  }
  return false;
}

void WaitUntilShown(const wchar_t* text) {
  while (!WindowShows(text)) Sleep(kPollMs);
}

void Key(std::vector<INPUT_RECORD>& out, WORD vk, WORD scan, wchar_t ch) {
  for (const BOOL down : {TRUE, FALSE}) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = scan;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    out.push_back(r);
  }
}

void Inject(const std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  WriteConsoleInputW(g_in, records.data(), static_cast<DWORD>(records.size()), &written);
}

void Answer(std::vector<INPUT_RECORD>& keys, const std::wstring& text) {
  for (const wchar_t c : text) Key(keys, static_cast<WORD>(c), 0, c);
  Key(keys, VK_RETURN, kScanEnter, L'\r');
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: console_listing_speed <nthroots.exe> <roots> <runs> [buffer rows]\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring roots = argv[2];
  const int runs = std::max(1, _wtoi(argv[3]));
  const auto buffer_rows = static_cast<SHORT>(argc == 5 ? std::clamp(_wtoi(argv[4]), int{kRows}, 32000) : kDefaultBufferRows);
  g_in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &g_inherit,
                     OPEN_EXISTING, 0, nullptr);
  g_out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &g_inherit,
                      OPEN_EXISTING, 0, nullptr);
  if (g_in == INVALID_HANDLE_VALUE || g_out == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "no console: run it with a pseudo-terminal on its input\n");
    return 1;
  }
  const SMALL_RECT small{0, 0, kColumns - 1, kRows - 1};
  SetConsoleWindowInfo(g_out, TRUE, &small);
  SetConsoleScreenBufferSize(g_out, COORD{kColumns, buffer_rows});
  SetConsoleWindowInfo(g_out, TRUE, &small);

  // The listing's text, as the one-shot command writes it.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring text = std::wstring(temp) + L"nthroots-listing-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  HANDLE file = CreateFileW(text.c_str(), GENERIC_WRITE, 0, &g_inherit, CREATE_ALWAYS, 0, nullptr);
  Finish(Start(L"\"" + exe + L"\" " + roots + L" 1 0", file));
  CloseHandle(file);

  std::vector<double> type_times, listing_times;
  for (int run = 0; run < runs; ++run) {
    double start = NowSeconds();
    Finish(Start(L"cmd /c type \"" + text + L"\"", g_out));
    type_times.push_back(NowSeconds() - start);

    const HANDLE program = Start(L"\"" + exe + L"\"", g_out);
    WaitUntilShown(L"  1 = Cartesian");
    std::vector<INPUT_RECORD> keys;
    for (const wchar_t* answer : {L"1", L"0", L"3", roots.c_str(), L"1"}) Answer(keys, answer);
    Inject(keys);
    WaitUntilShown(L"Imaginary part (b) ? ");
    keys.clear();
    Key(keys, L'0', 11, L'0');
    Inject(keys);
    WaitUntilShown(L"Imaginary part (b) ? 0");
    keys.clear();
    Key(keys, VK_RETURN, kScanEnter, L'\r');
    start = NowSeconds();
    Inject(keys);
    WaitUntilShown(L"Hit S or R");
    listing_times.push_back(NowSeconds() - start);
    keys.clear();
    Key(keys, VK_ESCAPE, 1, 27);
    Inject(keys);
    Finish(program);
    std::fprintf(stderr, "run %d: type %.3f s, listing %.3f s\n", run + 1, type_times.back(), listing_times.back());
  }
  DeleteFileW(text.c_str());
  const double type_median = Median(type_times);
  const double listing_median = Median(listing_times);
  std::printf("%ls roots, buffer of %d rows, median of %d runs side by side: type %.3f s, the program's listing "
              "%.3f s (%.2f times)\n",
              roots.c_str(), buffer_rows, runs, type_median, listing_median, listing_median / type_median);
  return 0;
}
