#pragma once
// Runs the real program in a pseudo-terminal and feeds everything it writes to
// a libvterm screen, so tests can read back rows, cells, colours, the cursor,
// the exit status and the terminal settings the program leaves behind.
//
// Rows and columns are 1-based, as the dialogue counts its lines. Every wait
// has a deadline; a test that fails never hangs, and the child is killed and
// reaped when the harness goes away.

#include <gtest/gtest.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/dialogue_texts.h"
#include "support/pseudo_terminal.h"

namespace nthroots::screen {

using testing::ExitStatus;
using testing::PrintTo;

/// A cell colour as libvterm reports it: the terminal's default, a palette
/// index, or an RGB value.
struct Colour {
  enum class Kind { kDefault, kIndexed, kRgb };
  Kind kind = Kind::kDefault;
  int index = 0;  // palette index, or 0xRRGGBB for kRgb

  static Colour Default() { return {}; }
  static Colour Indexed(int index) { return {Kind::kIndexed, index}; }
  bool operator==(const Colour&) const = default;
};

struct Cell {
  std::string text;  // UTF-8 of the cell's character, " " for an empty cell
  Colour fg;
  Colour bg;
  bool bold = false;
  bool reverse = false;
};

struct Options {
  int rows = 25;
  int columns = 80;
  std::string executable = NTHROOTS_EXE;
  /// Arguments after the program name (the program itself takes none; the
  /// harness's own tests run a shell).
  std::vector<std::string> arguments;
  /// Variables set (a value) or removed (nullopt) on top of the base
  /// environment: PATH, TERM=xterm-256color, LANG=C.UTF-8 and the
  /// sanitizers' options of the test process.
  std::map<std::string, std::optional<std::string>> environment;
  /// Limit of every wait that is not given its own, in milliseconds.
  int timeout_ms = 5000;
  /// Standard output on a pipe the harness reads (as in `nthroots | head`),
  /// standard input and error on the terminal.
  bool output_to_pipe = false;
  /// Signals the program starts with ignored, as under nohup (SIGHUP).
  std::vector<int> ignored_signals;
  /// Answer the keyboard protocol query (CSI ? u) as kitty does, before the
  /// emulator's device attributes; libvterm alone never answers it.
  bool kitty_keyboard = false;
  /// Answer the background colour query (OSC 11 ?) ahead of the device
  /// attributes, as a terminal with that background does: the pieces are
  /// written one after the other, a few milliseconds apart, so that one
  /// answer can arrive in several reads. Empty: no answer (libvterm alone
  /// never answers it).
  std::vector<std::string> background_reply;
};

class PtyScreen {
 public:
  explicit PtyScreen(Options options = {});
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  /// Starts the program; false (with Error()) when the pty or fork failed.
  bool Start();
  const std::string& Error() const { return error_; }

  /// Bytes typed at the terminal, as a terminal sends them.
  bool Send(std::string_view bytes);
  /// An answer followed by Enter (CR).
  bool SendLine(std::string_view answer);

  /// Reads output until the predicate holds, the program has exited and its
  /// output is drained, or the limit (-1: the default) runs out.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = -1);
  /// Until the text is shown anywhere on the screen at least `times` times.
  bool WaitForText(std::string_view text, int times = 1, int timeout_ms = -1);
  /// Until the cursor stands at the end of the given text, which ends the
  /// cursor's row: the program waits for an answer after that prompt.
  bool WaitForPrompt(std::string_view prompt, int timeout_ms = -1);
  /// Until no output has come for quiet_ms.
  bool WaitQuiet(int quiet_ms = 150, int timeout_ms = -1);
  /// Until the program has ended and all its output is read.
  bool WaitExit(int timeout_ms = -1);

  bool Running();
  std::optional<ExitStatus> Status() const { return status_; }

  /// Sends a signal to the program's process.
  void Kill(int signal);
  /// The program's process id, for a signal to one of its threads.
  pid_t Pid() const { return child_.Pid(); }
  /// Closes the terminal's master side: the program sees a hangup.
  void CloseMaster();
  /// Makes the program's next read see the end of its input, as a
  /// terminal in canonical mode does for Ctrl+D: the line discipline is put
  /// into canonical mode for that one byte. A live terminal has no other
  /// way to end its input; the program's own raw settings are overwritten,
  /// so only the settings it saved at start-up can bring it back.
  bool EndInput();
  /// What the program wrote to its output pipe (with output_to_pipe), and
  /// the reader going away: later writes fail with EPIPE.
  const std::string& PipeOutput() const { return pipe_output_; }
  void ClosePipeOutput();
  /// Changes the window size of the pty (the kernel sends SIGWINCH) and of
  /// the emulated screen.
  void Resize(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// One row's text, trailing blanks removed.
  std::string Row(int row) const;
  /// All rows, joined by "\n", trailing blanks of each removed.
  std::string Text() const;
  int Count(std::string_view text) const;
  Cell CellAt(int row, int column) const;
  /// One character per cell of the row: the foreground (or background)
  /// colour as "." for the default, a hex digit for palette 0-15, "?" else.
  std::string ForegroundMap(int row) const;
  std::string BackgroundMap(int row) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }

  /// Rows that scrolled off the top, oldest first (trailing blanks removed).
  const std::vector<std::string>& Scrollback() const { return scrollback_; }

  /// The window title the program set (empty when never set).
  const std::string& Title() const { return title_; }
  bool TitleEverSet() const { return title_set_; }
  bool AltScreen() const { return alt_screen_; }
  bool AltScreenEverSet() const { return alt_screen_ever_; }
  /// Auto-wrap (DECAWM), as the program's last DECSET/DECRST left it.
  bool AutoWrap() const;
  /// Private modes the output left away from a terminal's default state
  /// (DECSET/DECRST, XTSAVE/XTRESTORE); a mode saved and restored counts as
  /// given back.
  std::vector<int> ModesChanged() const;
  /// The pen's colours and attributes are the terminal's defaults again.
  bool PenIsDefault() const;
  /// Keyboard protocol modes pushed (CSI > flags u) and not yet popped.
  int KeyboardModesPushed() const { return static_cast<int>(kitty_stack_.size()); }
  /// Bell characters the emulated terminal received.
  int Bells() const { return bells_; }

  /// Terminal settings before the program started, and now (read through
  /// the slave side the harness keeps open; nullopt after a hangup).
  const termios& TermiosBefore() const { return before_; }
  std::optional<termios> TermiosNow() const;

  /// Every byte the program wrote.
  const std::string& Output() const { return output_; }

  /// The screen with row numbers, the cursor and the status, for messages.
  std::string Dump() const;

 private:
  bool Pump(int timeout_ms);
  void Feed(const char* data, std::size_t length);
  void TrackModes(const char* data, std::size_t length);
  void TrackKeyboardMode();
  void TrackStringCommand();
  void Reap();
  static void OnReply(const char* data, std::size_t length, void* user);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static int OnPushLine(int columns, const VTermScreenCell* cells, void* user);

  Options options_;
  int rows_;
  int columns_;
  // Declared before the child: the child is killed and reaped before the
  // terminal closes.
  testing::PseudoTerminal pty_;
  testing::ChildProcess child_;
  std::string pipe_output_;
  std::optional<ExitStatus> status_;
  std::string error_;
  termios before_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::string output_;
  std::size_t output_at_send_ = 0;
  std::vector<std::string> scrollback_;
  std::string title_;
  bool title_set_ = false;
  bool alt_screen_ = false;
  bool alt_screen_ever_ = false;
  bool cursor_visible_ = true;
  int bells_ = 0;
  // Private modes (DECSET/DECRST) seen in the output, and the parser's state
  // across chunks.
  std::map<int, bool> modes_;
  std::map<int, std::optional<bool>> saved_modes_;
  std::vector<int> kitty_stack_;
  int parse_state_ = 0;
  std::string parse_buffer_;
  bool string_is_osc_ = false;
};

/// Keys as a terminal speaking the kitty keyboard protocol sends them once
/// the program has pushed its flags (event types and all keys as escape
/// codes): a press and a release for each key.
namespace kitty {
/// Modifier field values: 1 + Shift 1, Alt 2, Ctrl 4; Num Lock adds 128.
std::string Press(int code, int modifiers = 1);
std::string Release(int code, int modifiers = 1);
std::string Tap(int code, int modifiers = 1);
/// Each character of the text tapped (digits, letters, punctuation that
/// needs no Shift), then Enter when `enter`.
std::string Type(std::string_view text, bool enter = true);
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kLeftAlt = 57443;
inline constexpr int kKeypad0 = 57399;  // keypad 0 to 9 are 57399 to 57408
}  // namespace kitty

/// The dialogue's prompts and fixed texts (tests/support/dialogue_texts.h).
namespace prompt = testing::prompt;
namespace text = testing::text;

/// Colours of an 80 x 25 screen of the dialogue: the title's two rows yellow
/// over 51 columns, every other cell in the terminal's default colours.
void ExpectTitleColours(const PtyScreen& pty);

/// The text without its trailing blanks.
std::string Trim(std::string_view text);

/// Waits for the prompt, then types the answer and Enter.
bool Answer(PtyScreen& pty, std::string_view prompt, std::string_view answer);

/// Answers to the questions of a cycle, in the order the dialogue asks them:
/// the three settings, the root index and the number's two components. A
/// question without an answer here is not waited for: it was answered
/// before, comes later, or is not asked in this cycle. (Each member has an
/// initializer, so that g++ lets a test name only the answers it gives.)
struct Answers {
  std::optional<std::string> form{};     // 1 Cartesian, 2 polar, 3 exponential
  std::optional<std::string> display{};  // 0 standard, 1 Cartesian, 2 polar, 3 exponential
  std::optional<std::string> digits{};
  std::optional<std::string> root{};    // the root index n
  std::optional<std::string> first{};   // a, or r
  std::optional<std::string> second{};  // b, or T
  /// The components asked: a and b of the Cartesian form, or else r and T.
  bool cartesian = true;
};

/// Waits for each question that has an answer and answers it (as Answer
/// does); fails naming the first question that did not come, with the
/// screen.
::testing::AssertionResult AnswerQuestions(PtyScreen& pty, const Answers& answers);

/// The rows a window `columns` wide shows for these lines: a line wraps as
/// soon as its last column is written, so one of exactly `columns`
/// characters is followed by an empty row.
std::vector<std::string> WrapRows(const std::vector<std::string>& lines, int columns);

/// Every row of the screen is the row given (rows past the list are empty),
/// each difference reported with the whole screen.
void ExpectScreen(const PtyScreen& pty, const std::vector<std::string>& rows);

/// The terminal is as the program found it: termios as before the start,
/// auto-wrap on, default colours and attributes, the cursor shown.
::testing::AssertionResult TerminalGivenBack(const PtyScreen& pty);

using testing::TermiosDifference;

/// Whether a locale is installed (setlocale can load it).
bool LocaleAvailable(const char* name);

}  // namespace nthroots::screen
