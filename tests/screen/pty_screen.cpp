/*
 * Runs a program on a pseudo-terminal and paints what it writes on a libvterm screen, so that a
 * test can type keys and check rows, colours, cursor and modes. Output comes in through Pump,
 * which hands terminal bytes to Feed; Feed logs them, scans them for mode changes and queries,
 * then gives them to libvterm. The waiting methods are loops around Pump, so the screen stands
 * still between calls that wait, send or pump. Answers of the emulated terminal travel the other
 * way, through OnReply to the pty's master side. Start has to succeed before keys are sent, and
 * the free functions at the end build key events and whole-dialogue checks on top.
 */
#include "screen/pty_screen.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace nthroots::screen {
namespace {

using testing::MonotonicMs;

// Every run of the program starts from this environment, then the options'
// changes.
const std::map<std::string, std::optional<std::string>> kBaseEnvironment = {
    {"PATH", "/usr/local/bin:/usr/bin:/bin"},
    {"TERM", "xterm-256color"},
    {"LANG", "C.UTF-8"},
    {"HOME", "/tmp"},
};

// The lead byte tells the length and each following byte carries six bits. The euro sign, 0x20AC,
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Blank cells read as spaces, so without this each row would compare with padding up to the
// screen's width.
std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The default test comes first because libvterm marks a default colour with a flag beside an
// ordinary colour value; tested later, it would pass for an indexed or RGB colour. RGB is packed
// with red highest: 0x12, 0x34, 0x56 become 0x123456.
Colour ColourOf(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return Colour::Default();
  if (VTERM_COLOR_IS_INDEXED(&colour)) return Colour::Indexed(colour.indexed.idx);
  return {Colour::Kind::kRgb, (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue};
}

// One character for each cell keeps a map's position equal to the column minus one. Index 11 gives
// 'b'; indexes from 16 up and RGB colours share '?', so a map cannot tell those apart.
char MapChar(const Colour& colour) {
  if (colour.kind == Colour::Kind::kDefault) return '.';
  if (colour.kind == Colour::Kind::kIndexed && colour.index >= 0 && colour.index < 16) {
    return "0123456789abcdef"[colour.index];
  }
  return '?';
}

testing::ChildOptions ChildOptionsOf(const Options& options) {
  testing::ChildOptions child;
  child.command = {options.executable};
  child.command.insert(child.command.end(), options.arguments.begin(), options.arguments.end());
  child.environment = kBaseEnvironment;
  // Written after the base entries, so an option with the same name replaces the base value.
  for (const auto& [name, value] : options.environment) child.environment[name] = value;
  child.ignored_signals = options.ignored_signals;
  return child;
}

// The flags are read first so that the others already set on the descriptor survive. Send depends
// on this mode: a full input queue must give EAGAIN there, not block the test.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// The sizes are read from options_, since the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so options_ has to be declared before rows_ and
// columns_.
PtyScreen::PtyScreen(Options options)
    : options_(std::move(options)), rows_(options_.rows), columns_(options_.columns) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyScreen::OnReply, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer to this table and does not copy it; a table on the
  // stack would be gone after the constructor.
  static const VTermScreenCallbacks callbacks = {
      nullptr,                   // damage
      nullptr,                   // moverect
      nullptr,                   // movecursor
      &PtyScreen::OnTermProp,    // settermprop
      &PtyScreen::OnBell,        // bell
      nullptr,                   // resize
      &PtyScreen::OnPushLine,    // sb_pushline
      nullptr,                   // sb_popline
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm keeps no separate buffer for the alternate screen, and a switch to it
  // would not be reported to OnTermProp.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  state_ = vterm_obtain_state(vt_);
}

// The screen and state objects belong to vt_ and are freed with it, so they get no call of their
// own.
PtyScreen::~PtyScreen() { vterm_free(vt_); }

bool PtyScreen::Start() {
  if (!pty_.Open(rows_, columns_)) {
    error_ = pty_.Error();
    return false;
  }
  SetNonBlocking(pty_.Master());
  // Taken before the child exists, so it holds the settings as they were before the program could
  // change them; TerminalGivenBack compares against it.
  before_ = pty_.Settings().value_or(termios{});

  testing::ChildOptions child = ChildOptionsOf(options_);
  child.input = testing::ChildStream::Descriptor(pty_.Slave());
  // With a pipe for the output, input and errors stay on the terminal, so the piped text gathers
  // in pipe_output_ and does not reach the screen.
  child.output = options_.output_to_pipe ? testing::ChildStream::Pipe() : testing::ChildStream::Descriptor(pty_.Slave());
  child.errors = testing::ChildStream::Descriptor(pty_.Slave());
  child.controlling_terminal = pty_.Slave();
  if (!child_.Start(child)) {
    error_ = child_.Error();
    return false;
  }
  if (child_.Output() >= 0) SetNonBlocking(child_.Output());
  return true;
}

// Success means that the pty took all the bytes, not that the program has read them; wait for
// their effect on the screen. A short write goes on from where it stopped.
bool PtyScreen::Send(std::string_view bytes) {
  const int master = pty_.Master();
  if (master < 0) return false;
  // WaitForPrompt wants output beyond this mark. It is set before the first write, because the
  // program may answer while the rest is still being sent.
  output_at_send_ = output_.size();
  const std::int64_t deadline = MonotonicMs() + options_.timeout_ms;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The input queue is full: read output meanwhile, the program may be
    // blocked writing it.
    if (MonotonicMs() > deadline) return false;
    Pump(5);
  }
  return true;
}

// Enter on a terminal sends a carriage return, not a line feed.
bool PtyScreen::SendLine(std::string_view answer) { return Send(std::string(answer) + "\r"); }

void PtyScreen::Feed(const char* data, std::size_t length) {
  output_.append(data, length);
  // Has to run before libvterm sees the bytes: its replies to queries are written during this
  // call, and so reach the program ahead of libvterm's own replies to the same chunk.
  TrackModes(data, length);
  vterm_input_write(vt_, data, length);
}

// Returns true when something was read, from either source. False covers a timeout, an error and
// an end of file alike, so callers look at the child's status to learn that it has ended.
bool PtyScreen::Pump(int timeout_ms) {
  const int master = pty_.Master();
  const int pipe_output = child_.Output();
  pollfd fds[2] = {{master, POLLIN, 0}, {pipe_output, POLLIN, 0}};
  if (master < 0 && pipe_output < 0) {
    // Nothing left to read: just let the time pass.
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
    return false;
  }
  // poll skips negative descriptors, so the same call serves a run with no pipe or with the master
  // closed.
  if (poll(fds, 2, timeout_ms) <= 0) return false;
  bool any = false;
  // One chunk at a time, so a wait can stop in the middle of a long
  // listing while the program is held up by the full pty.
  char buffer[65536];
  ssize_t n;
  if (fds[1].revents) {
    do {
      n = read(pipe_output, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      pipe_output_.append(buffer, static_cast<std::size_t>(n));
      any = true;
    }
  }
  if (fds[0].revents & POLLIN) {
    do {
      n = read(master, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      Feed(buffer, static_cast<std::size_t>(n));
      any = true;
    }
  }
  return any;
}

void PtyScreen::ClosePipeOutput() { child_.CloseOutput(); }

void PtyScreen::Reap() {
  // The status is kept once obtained, and the child is not asked again after that.
  if (!status_) status_ = child_.Poll();
}

bool PtyScreen::Running() {
  Reap();
  return child_.Pid() > 0 && !status_;
}

// The condition is tested before any reading, so one that already holds returns at once. A
// negative timeout stands for the one in the options.
bool PtyScreen::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const std::int64_t deadline = MonotonicMs() + (timeout_ms < 0 ? options_.timeout_ms : timeout_ms);
  for (;;) {
    if (done()) return true;
    Reap();
    if (status_) {
      // Output written just before the end may still be on its way through
      // the pty: read until it has been quiet for a while.
      std::int64_t quiet_since = MonotonicMs();
      // Each chunk read starts the 50 ms again, within the overall deadline. The condition then
      // gets one last test against the final screen.
      while (MonotonicMs() - quiet_since < 50 && MonotonicMs() < deadline) {
        if (Pump(10)) quiet_since = MonotonicMs();
      }
      return done();
    }
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    // Slices of at most 10 ms let the loop notice the child's end even when no output arrives.
    Pump(static_cast<int>(left < 10 ? left : 10));
  }
}

// Counts what is on the screen now, not what has gone by, and succeeds with more than the asked
// number too.
bool PtyScreen::WaitForText(std::string_view text, int times, int timeout_ms) {
  return WaitUntil([&] { return Count(text) >= times; }, timeout_ms);
}

// A prompt counts as waiting when three things hold: output has arrived since the last Send, the
// text just before the cursor ends with the prompt, and the row is blank from the cursor on.
bool PtyScreen::WaitForPrompt(std::string_view prompt, int timeout_ms) {
  return WaitUntil(
      [&] {
        // Otherwise the prompt just answered, still on the screen, could match before the program
        // has reacted to the keys.
        if (output_.size() <= output_at_send_) return false;
        const int row = CursorRow();
        const int column = CursorColumn();
        // A long prompt wraps: it may begin rows above the cursor.
        std::string before;
        // With 80 columns a 45-character prompt gives 45 / 80 = 0, so the search starts one row
        // above the cursor; a 100-character one starts two rows above. The loop below clamps the
        // start to row 1.
        const int first_row = row - static_cast<int>(prompt.size()) / columns_ - 1;
        for (int r = first_row < 1 ? 1 : first_row; r < row; ++r) {
          for (int c = 1; c <= columns_; ++c) before += CellAt(r, c).text;
        }
        for (int c = 1; c < column; ++c) before += CellAt(row, c).text;
        if (before.size() < prompt.size() || before.compare(before.size() - prompt.size(), prompt.size(), prompt) != 0) {
          return false;
        }
        for (int c = column; c <= columns_; ++c) {
          if (CellAt(row, c).text != " ") return false;
        }
        return true;
      },
      timeout_ms);
}

// Used to show that nothing more happens, where there is no text to wait for. Each chunk restarts
// the quiet time, so a program that keeps writing runs into the deadline and gives false.
bool PtyScreen::WaitQuiet(int quiet_ms, int timeout_ms) {
  const std::int64_t deadline = MonotonicMs() + (timeout_ms < 0 ? options_.timeout_ms : timeout_ms);
  std::int64_t quiet_since = MonotonicMs();
  while (MonotonicMs() < deadline) {
    if (Pump(10)) quiet_since = MonotonicMs();
    if (MonotonicMs() - quiet_since >= quiet_ms) return true;
  }
  return false;
}

bool PtyScreen::WaitExit(int timeout_ms) {
  // The condition is never met, so WaitUntil runs to the child's end or the deadline. Going
  // through it also brings the last output to the screen before the caller looks.
  return WaitUntil([&] { return false; }, timeout_ms) || status_.has_value();
}

void PtyScreen::Kill(int signal) {
  // Running collects a finished child first, so no signal goes to a process already known to have
  // ended.
  if (Running()) child_.Signal(signal);
}

void PtyScreen::CloseMaster() {
  if (pty_.Master() >= 0) {
    // What is already written still reaches the screen.
    while (Pump(0)) {
    }
    // From here on Send returns false and OnReply drops its answers.
    pty_.CloseMaster();
  }
}

// Byte 4 means end of input only in canonical mode, which a program reading single keys has
// usually turned off. So that mode and its end character are set first; the byte then makes a read
// on an empty line return nothing.
bool PtyScreen::EndInput() {
  std::optional<termios> settings = pty_.Settings();
  if (!settings || pty_.Master() < 0) return false;
  settings->c_lflag |= ICANON;
  settings->c_cc[VEOF] = 4;
  if (tcsetattr(pty_.Slave(), TCSANOW, &*settings) != 0) return false;
  return Send("\x04");
}

// Output not yet pumped is laid out at the new size, so let the screen settle first if the old
// layout matters. rows_ and columns_ bound the loops and CellAt, and must change together with
// libvterm's size.
void PtyScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  pty_.Resize(rows, columns);
}

// Rows and columns count from 1, as in the terminal's own cursor addressing; libvterm counts from
// 0. A place off the screen reads as a blank in default colours.
Cell PtyScreen::CellAt(int row, int column) const {
  Cell result;
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  if (row < 1 || row > rows_ || column < 1 || column > columns_ || !vterm_screen_get_cell(screen_, pos, &cell)) {
    result.text = " ";
    return result;
  }
  if (cell.chars[0] == 0) {
    result.text = " ";
  } else if (cell.chars[0] != static_cast<std::uint32_t>(-1)) {
    // A value of -1 marks the second column of a wide character. Its text stays empty, so the
    // character appears once in a row's string. The loop also takes the combining characters
    // stored in the same cell.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(result.text, cell.chars[i]);
  }
  result.fg = ColourOf(cell.fg, true);
  result.bg = ColourOf(cell.bg, false);
  result.bold = cell.attrs.bold;
  result.reverse = cell.attrs.reverse;
  return result;
}

std::string PtyScreen::Row(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += CellAt(row, c).text;
  return TrimRight(std::move(text));
}

std::string PtyScreen::Text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    if (r > 1) text += '\n';
    text += Row(r);
  }
  return text;
}

int PtyScreen::Count(std::string_view text) const {
  // An empty text would be found at the same place forever in the loop below.
  if (text.empty()) return 0;
  int count = 0;
  for (int r = 1; r <= rows_; ++r) {
    std::string row;
    for (int c = 1; c <= columns_; ++c) row += CellAt(r, c).text;
    // Rows are searched untrimmed, so a text ending in a space is found. Matches do not overlap:
    // "aa" counts twice in "aaaa". A text that wraps onto the next row is not found.
    for (std::size_t at = row.find(text); at != std::string::npos; at = row.find(text, at + text.size())) ++count;
  }
  return count;
}

std::string PtyScreen::ForegroundMap(int row) const {
  std::string map;
  for (int c = 1; c <= columns_; ++c) map += MapChar(CellAt(row, c).fg);
  return map;
}

std::string PtyScreen::BackgroundMap(int row) const {
  std::string map;
  for (int c = 1; c <= columns_; ++c) map += MapChar(CellAt(row, c).bg);
  return map;
}

int PtyScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

int PtyScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

bool PtyScreen::AutoWrap() const {
  auto it = modes_.find(7);
  // A mode the program has not touched has no entry, and auto-wrap is on by default.
  return it == modes_.end() || it->second;
}

// Lists modes that now differ from the default, not those that were ever switched: 25 reset and
// set again is left out, 7 reset and left so is listed.
std::vector<int> PtyScreen::ModesChanged() const {
  std::vector<int> changed;
  for (const auto& [mode, on] : modes_) {
    // Auto-wrap and the visible cursor are on in a terminal's default state.
    const bool default_on = mode == 7 || mode == 25;
    if (on != default_on) changed.push_back(mode);
  }
  return changed;
}

// Looks at the pen for the next character, not at cells already drawn. A colour set explicitly
// fails even if it looks like the default one. libvterm fills the union member that fits the
// attribute: a colour, a boolean, or a number for underline.
bool PtyScreen::PenIsDefault() const {
  VTermValue value{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) return false;
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) return false;
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE}) {
    vterm_state_get_penattr(state_, attr, &value);
    if (value.boolean) return false;
  }
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &value);
  return value.number == 0;
}

std::optional<termios> PtyScreen::TermiosNow() const { return pty_.Settings(); }

std::string PtyScreen::Dump() const {
  std::ostringstream out;
  out << "screen " << rows_ << "x" << columns_ << ", cursor at row " << CursorRow() << " column " << CursorColumn()
      << ", " << (status_ ? status_->Describe() : std::string("running")) << "\n";
  for (int r = 1; r <= rows_; ++r) {
    out << (r < 10 ? " " : "") << r << "|" << Row(r) << "|\n";
  }
  return out.str();
}

// DECSET/DECRST of private modes, tracked from the raw output because
// libvterm does not report auto-wrap.
void PtyScreen::TrackModes(const char* data, std::size_t length) {
  // The state lives in parse_state_ between calls, because a read may end in the middle of a
  // sequence: "ESC [ ?" in one chunk and "7l" in the next still switch mode 7 off.
  enum { kGround, kEscape, kCsi, kString, kStringEscape };
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    switch (parse_state_) {
      case kGround:
        if (c == 0x1B) parse_state_ = kEscape;
        break;
      case kEscape:
        if (c == '[') {
          parse_state_ = kCsi;
          parse_buffer_.clear();
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
          // Strings are followed to their end so that their contents are not taken for sequences;
          // TrackStringCommand later looks at the OSC ones alone.
          parse_state_ = kString;
          parse_buffer_.clear();
          string_is_osc_ = c == ']';
        } else {
          parse_state_ = c == 0x1B ? kEscape : kGround;
        }
        break;
      case kCsi:
        if (c >= 0x40 && c <= 0x7E) {
          if (c == 'u' && !parse_buffer_.empty()) TrackKeyboardMode();
          // One sequence may name several modes: "ESC [ ? 7 ; 25 l" leaves "?7;25" in the buffer
          // and records both 7 and 25 as off.
          if ((c == 'h' || c == 'l' || c == 's' || c == 'r') && !parse_buffer_.empty() && parse_buffer_[0] == '?') {
            std::stringstream params(parse_buffer_.substr(1));
            std::string item;
            while (std::getline(params, item, ';')) {
              // Seven digits at most, so stoi cannot overflow.
              if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || item.size() >= 8) continue;
              const int mode = std::stoi(item);
              if (c == 'h' || c == 'l') {
                modes_[mode] = c == 'h';
              } else if (c == 's') {
                // XTSAVE: remember the mode, or that it was never set.
                auto it = modes_.find(mode);
                saved_modes_[mode] = it == modes_.end() ? std::nullopt : std::optional<bool>(it->second);
              } else if (auto saved = saved_modes_.find(mode); saved != saved_modes_.end()) {
                // A mode that had no entry when saved loses its entry again and so counts as
                // default. A restore without an earlier save changes nothing.
                if (saved->second) modes_[mode] = *saved->second;
                else modes_.erase(mode);
              }
            }
          }
          parse_state_ = kGround;
        } else if (c == 0x1B) {
          parse_state_ = kEscape;
        } else if (c == 0x18 || c == 0x1A) {
          // CAN and SUB abort a sequence, so what has been gathered is not acted upon.
          parse_state_ = kGround;
        } else if (parse_buffer_.size() < 64) {
          // The cap bounds the memory for a runaway sequence; further bytes are dropped, and the
          // final byte still ends it.
          parse_buffer_ += static_cast<char>(c);
        }
        break;
      case kString:
        if (c == 0x07) {
          parse_state_ = kGround;
          TrackStringCommand();
        } else if (c == 0x1B) {
          parse_state_ = kStringEscape;
        } else if (parse_buffer_.size() < 64) {
          parse_buffer_ += static_cast<char>(c);
        }
        break;
      case kStringEscape:
        // A string may end with two bytes, ESC and a backslash, which can fall into different
        // chunks; hence a state of its own.
        parse_state_ = c == '\\' ? kGround : kString;
        if (parse_state_ == kGround) TrackStringCommand();
        break;
      default:
        parse_state_ = kGround;
    }
  }
}

// The kitty keyboard protocol's mode stack, and its query answered ahead of
// the device attributes that libvterm answers for the same write.
void PtyScreen::TrackKeyboardMode() {
  // The caller has made sure that the buffer is not empty.
  const char kind = parse_buffer_[0];
  const std::string rest = parse_buffer_.substr(1);
  const int number = !rest.empty() && rest.size() < 8 && rest.find_first_not_of("0123456789") == std::string::npos
                         ? std::stoi(rest)
                         : -1;
  if (kind == '>') {
    // Pushes are recorded even when the options switch the protocol off, so a test can see a
    // program that pushes without having got an answer.
    kitty_stack_.push_back(number < 0 ? 0 : number);
  } else if (kind == '<') {
    // A missing count pops one entry: "<u" takes one, "<3u" up to three. An empty stack stays
    // empty.
    for (int n = number < 1 ? 1 : number; n > 0 && !kitty_stack_.empty(); --n) kitty_stack_.pop_back();
  } else if (kind == '?' && rest.empty() && options_.kitty_keyboard) {
    // With flags 1 on top of the stack the program reads "ESC [ ? 1 u". With the option off the
    // query stays unanswered, as on a terminal without the protocol.
    const std::string reply = "\x1b[?" + std::to_string(kitty_stack_.empty() ? 0 : kitty_stack_.back()) + "u";
    OnReply(reply.data(), reply.size(), this);
  }
}

// The background colour query, answered ahead of the device attributes that
// libvterm answers for the same write.
void PtyScreen::TrackStringCommand() {
  if (!string_is_osc_ || parse_buffer_ != "11;?") return;
  // 10 ms between pieces, so that the program can meet a reply split over several reads. With no
  // pieces in the options the query gets no answer.
  constexpr long kPieceGapNs = 10 * 1000 * 1000;
  bool first = true;
  for (const std::string& piece : options_.background_reply) {
    if (!first) {
      const timespec gap{0, kPieceGapNs};
      nanosleep(&gap, nullptr);
    }
    first = false;
    OnReply(piece.data(), piece.size(), this);
  }
}

// Called by libvterm, and directly by the two trackers for the replies it does not give; user is
// the PtyScreen itself.
void PtyScreen::OnReply(const char* data, std::size_t length, void* user) {
  // Answers of the emulated terminal (DA1 and the like) go back to the
  // program as a real terminal's would.
  auto* self = static_cast<PtyScreen*>(user);
  const int master = self->pty_.Master();
  if (master < 0) return;
  std::size_t done = 0;
  // A full queue is retried for up to a second, then the rest is dropped. Pumping here, as Send
  // does, would feed new output in the middle of the chunk being processed.
  const std::int64_t deadline = MonotonicMs() + 1000;
  while (done < length && MonotonicMs() < deadline) {
    ssize_t n = write(master, data + done, length - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
  }
}

int PtyScreen::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyScreen*>(user);
  switch (prop) {
    case VTERM_PROP_TITLE:
      self->title_ = value->string ? value->string : "";
      // Tells an empty title from one that was not set at all.
      self->title_set_ = true;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alt_screen_ = value->boolean;
      // Stays true after the program has left the alternate screen, so its use can be checked at
      // the end.
      if (value->boolean) self->alt_screen_ever_ = true;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean;
      break;
    default:
      break;
  }
  return 1;
}

int PtyScreen::OnBell(void* user) {
  ++static_cast<PtyScreen*>(user)->bells_;
  return 1;
}

// Receives a line as it scrolls off the top; lines are kept oldest first. The text is built here
// because the cells belong to libvterm. Only a cell's first character is taken, without combining
// ones.
int PtyScreen::OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<PtyScreen*>(user);
  std::string text;
  for (int c = 0; c < columns; ++c) {
    if (cells[c].chars[0] == 0) text += ' ';
    else if (cells[c].chars[0] != static_cast<std::uint32_t>(-1)) AppendUtf8(text, cells[c].chars[0]);
  }
  self->scrollback_.push_back(TrimRight(std::move(text)));
  return 1;
}

namespace kitty {

// The modifier field is 1 plus the modifier bits, so 1 means none and is left out: Press(97, 1) is
// "ESC [ 97 u", Press(97, 5) with Ctrl is "ESC [ 97 ; 5 u".
std::string Press(int code, int modifiers) {
  return "\x1b[" + std::to_string(code) + (modifiers == 1 ? std::string() : ";" + std::to_string(modifiers)) + "u";
}

// The event type, 3 for a release, is a sub-field of the modifiers, so these are written even when
// they are 1: "ESC [ 97 ; 1 : 3 u".
std::string Release(int code, int modifiers) {
  return "\x1b[" + std::to_string(code) + ";" + std::to_string(modifiers) + ":3u";
}

std::string Tap(int code, int modifiers) { return Press(code, modifiers) + Release(code, modifiers); }

std::string Type(std::string_view text, bool enter) {
  std::string bytes;
  // Each byte becomes one key, so the text should be ASCII. The cast keeps a byte from 0x80 up
  // from turning into a negative code where char is signed.
  for (char c : text) bytes += Tap(static_cast<unsigned char>(c));
  if (enter) bytes += Tap(kEnter);
  return bytes;
}

}  // namespace kitty

std::string Trim(std::string_view text) { return TrimRight(std::string(text)); }

void ExpectTitleColours(const PtyScreen& pty) {
  // 51 and 29 columns make up the 80 of the row; 'b' is MapChar's letter for colour index 11. The
  // check expects a screen 80 columns wide.
  const std::string yellow_title = std::string(51, 'b') + std::string(29, '.');
  const std::string all_default(80, '.');
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(pty.ForegroundMap(row), row <= 2 ? yellow_title : all_default);
    EXPECT_EQ(pty.BackgroundMap(row), all_default);
  }
}

bool Answer(PtyScreen& pty, std::string_view prompt, std::string_view answer) {
  // Nothing is typed if the prompt does not come, so a late program does not get the answer at a
  // wrong question.
  return pty.WaitForPrompt(prompt) && pty.SendLine(answer);
}

::testing::AssertionResult AnswerQuestions(PtyScreen& pty, const Answers& answers) {
  // In the order in which they are answered. The table refers to the caller's answers without
  // copying them, and the form of number decides the last two prompts.
  const std::pair<std::string_view, const std::optional<std::string>&> questions[] = {
      {prompt::kForm, answers.form},
      {prompt::kDisplay, answers.display},
      {prompt::kDigits, answers.digits},
      {prompt::kRoot, answers.root},
      {answers.cartesian ? prompt::kReal : prompt::kModulus, answers.first},
      {answers.cartesian ? prompt::kImaginary : prompt::kAngle, answers.second},
  };
  for (const auto& [question, answer] : questions) {
    // An answer left unset is skipped without waiting for its prompt, which lets a test enter the
    // dialogue midway. An empty string is an answer: Enter alone.
    if (!answer) continue;
    if (!pty.WaitForPrompt(question)) {
      return ::testing::AssertionFailure() << "no question \"" << question << "\" to answer \"" << *answer << "\"\n"
                                           << pty.Dump();
    }
    if (!pty.SendLine(*answer)) return ::testing::AssertionFailure() << "the answer \"" << *answer << "\" could not be typed";
  }
  return ::testing::AssertionSuccess();
}

void ExpectScreen(const PtyScreen& pty, const std::vector<std::string>& rows) {
  for (int r = 1; r <= pty.Rows(); ++r) {
    // Rows beyond the given list must be blank, so leftovers below the expected text fail too.
    const std::string expected = r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : "";
    EXPECT_EQ(pty.Row(r), expected) << "row " << r << "\n" << pty.Dump();
  }
}

// Gives the rows a terminal shows for the lines when the cursor wraps as soon as a row is full. A
// line of 299 characters at 80 columns gives rows of 80, 80, 80 and 59; one of exactly 80 gives a
// full row and an empty one. columns must be above zero, or the loop does not end.
std::vector<std::string> WrapRows(const std::vector<std::string>& lines, int columns) {
  std::vector<std::string> rows;
  const auto width = static_cast<std::size_t>(columns);
  for (const std::string& line : lines) {
    std::size_t at = 0;
    for (; line.size() - at >= width; at += width) rows.push_back(TrimRight(line.substr(at, width)));
    rows.push_back(TrimRight(line.substr(at)));
  }
  return rows;
}

::testing::AssertionResult TerminalGivenBack(const PtyScreen& pty) {
  // Faults are gathered and not returned at the first, so one failure names all that was left
  // behind. Call it after WaitExit, when the program's last output has been read.
  std::string faults;
  const std::optional<termios> now = pty.TermiosNow();
  if (!now) faults += "termios unreadable; ";
  else faults += TermiosDifference(pty.TermiosBefore(), *now);
  if (!pty.AutoWrap()) faults += "auto-wrap left off; ";
  if (!pty.PenIsDefault()) faults += "colours or attributes not reset; ";
  if (!pty.CursorVisible()) faults += "cursor left hidden; ";
  if (pty.KeyboardModesPushed() != 0) faults += "keyboard protocol mode left pushed; ";
  for (int mode : pty.ModesChanged()) faults += "private mode " + std::to_string(mode) + " not given back; ";
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults << "\n" << pty.Dump();
}

bool LocaleAvailable(const char* name) {
  // newlocale builds a separate object and leaves the test process's own locale alone. It fails
  // unless the name works for every category.
  locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return false;
  freelocale(loc);
  return true;
}

}  // namespace nthroots::screen
