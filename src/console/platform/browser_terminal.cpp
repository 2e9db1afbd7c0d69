#include "console/platform/browser_terminal.h"

#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/keys/terminal_reply.h"
#include "text/locale_separators.h"

// The page's side of each call is in web/nthroots.js (Module.nthrootsPage).
// UTF8ToString and HEAPU8 are emscripten's; HEAPU8 is read again after every
// wait, as the memory may have grown meanwhile.

EM_JS(int, nthroots_page_present, (), { return Module.nthrootsPage ? 1 : 0; });

// The bytes still waiting in the page's terminal after these, or one of the
// two answers below.
EM_JS(int, nthroots_page_write, (const char* data, int length), {
  return Module.nthrootsPage.write(HEAPU8.slice(data, data + length));
});

EM_ASYNC_JS(void, nthroots_page_drain, (int limit), { await Module.nthrootsPage.drain(limit); });

EM_ASYNC_JS(int, nthroots_page_read, (std::uint8_t* buffer, int capacity, int timeout_ms), {
  const bytes = await Module.nthrootsPage.read(capacity, timeout_ms);
  if (bytes === null) return -1;
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});

EM_JS(int, nthroots_page_columns, (), { return Module.nthrootsPage.columns(); });
EM_JS(int, nthroots_page_rows, (), { return Module.nthrootsPage.rows(); });
EM_JS(int, nthroots_page_take_resized, (), { return Module.nthrootsPage.takeResized() ? 1 : 0; });

EM_JS(void, nthroots_page_picture, (const char* svg, int svg_length, const char* text, int text_length), {
  const decoder = new TextDecoder();
  Module.nthrootsPage.showPicture(decoder.decode(HEAPU8.slice(svg, svg + svg_length)),
                                  decoder.decode(HEAPU8.slice(text, text + text_length)));
});

// The separator's text in UTF-8 (which: 0 the decimal, 1 the thousands
// separator) into buffer; its length, or -1 when it does not fit.
EM_JS(int, nthroots_page_separator, (int which, char* buffer, int capacity), {
  const bytes = new TextEncoder().encode(Module.nthrootsPage.separator(which));
  if (bytes.length >= capacity) return -1;
  HEAPU8.set(bytes, buffer);
  HEAPU8[buffer + bytes.length] = 0;
  return bytes.length;
});

// Without a page (Node): the separator of the locale that LC_ALL, LC_NUMERIC
// or LANG names, from Node's Intl, as the C library would read it on a
// POSIX system (emscripten's C library has no locale data); -1 for none
// named (C, POSIX) or one Intl does not know.
EM_JS(int, nthroots_host_separator, (int which, char* buffer, int capacity), {
  if (typeof process === 'undefined' || !process.env) return -1;
  const env = process.env;
  const name = String(env.LC_ALL || env.LC_NUMERIC || env.LANG || "");
  const pieces = name.split(".")[0].split("@")[0].split("_");
  const language = pieces[0];
  // A language is two or three lower-case letters: C and POSIX are none.
  if (language.length < 2 || language.length > 3 || language.toLowerCase() !== language ||
      language.toUpperCase() === language) {
    return -1;
  }
  const tag = pieces.length > 1 ? language + "-" + pieces[1] : language;
  let parts;
  try {
    if (!Intl.NumberFormat.supportedLocalesOf([tag]).length) return -1;
    parts = new Intl.NumberFormat(tag).formatToParts(1234567.5);
  } catch (e) {
    return -1;
  }
  const part = parts.find(p => p.type === (which === 0 ? "decimal" : "group"));
  const bytes = new TextEncoder().encode(part ? part.value : "");
  if (bytes.length >= capacity) return -1;
  HEAPU8.set(bytes, buffer);
  HEAPU8[buffer + bytes.length] = 0;
  return bytes.length;
});

namespace nthroots {
namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;

// The page answers every query itself, and the device attributes answer
// comes last: the wait ends with it, long before this.
constexpr int kReplyWaitMs = 1000;

constexpr char kProtocolQueries[] = "\x1b[?u\x1b[c";
// The protocol's flags: disambiguate, event types, alternate keys, every key
// as a report.
constexpr char kPushKeyboard[] = "\x1b[>15u";
constexpr char kPopKeyboard[] = "\x1b[<u";
constexpr char kEndSequences[] = "\x1b[?7h\x1b[0m\x1b[?25h";

// Output waiting in the page's terminal: above the high mark the program
// waits until the terminal has shown all but the low mark. The terminal
// drops output beyond 50 MB waiting; a long listing stays far below, and the
// page stays responsive while it runs.
constexpr int kHighWaterBytes = 1 << 21;
constexpr int kLowWaterBytes = 1 << 18;

// The page's answers to a write besides the bytes waiting: it has closed
// this run (started the program again), or Ctrl+Break was pressed while the
// program was not reading keys (a long listing), which ends it at once as a
// terminal's break signal would.
constexpr int kPageClosed = -1;
constexpr int kPageBreak = -2;

constexpr int kSeparatorRoom = 16;

bool g_taken = false;   // the page's terminal is ours: Restore gives it back
bool g_pushed = false;  // the keyboard protocol's flags were pushed

/// False once the page has closed this run.
bool PageWrite(std::string_view bytes) {
  int pending = nthroots_page_write(bytes.data(), static_cast<int>(bytes.size()));
  if (pending > kHighWaterBytes) {
    // The page's events (keys among them) run while the terminal catches up.
    nthroots_page_drain(kLowWaterBytes);
    pending = nthroots_page_write(bytes.data(), 0);
  }
  if (pending == kPageBreak) throw PageBreak{};
  return pending != kPageClosed;
}

}  // namespace

BrowserTerminal::BrowserTerminal() {
  page_ = nthroots_page_present() != 0;
  if (!page_) return;
  input_ = InputKind::kTerminal;
  output_ = OutputKind::kTerminal;
  // xterm.js shows any RGB colour.
  theme_.depth = ColourDepth::kTrueColour;
  g_taken = true;
  AskTerminal();
}

BrowserTerminal::~BrowserTerminal() { Restore(); }

void BrowserTerminal::AskTerminal() {
  std::string queries(kColourQueries);
  queries += kProtocolQueries;
  PageWrite(queries);
  const std::uint64_t deadline = NowMs() + kReplyWaitMs;
  std::string got;
  TerminalReplies replies;
  for (;;) {
    replies = SplitTerminalReplies(got);
    if (replies.attributes) break;  // the last answer
    const std::uint64_t now = NowMs();
    if (now >= deadline) break;
    std::uint8_t buffer[256];
    const int n = nthroots_page_read(buffer, sizeof buffer, static_cast<int>(deadline - now));
    if (n < 0) break;
    got.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
  }
  kept_ += replies.keys;
  theme_.background = replies.background;
  if (replies.protocol) {
    g_pushed = true;
    PageWrite(kPushKeyboard);
    keyboard_protocol_ = true;
  }
}

void BrowserTerminal::Restore() {
  if (!g_taken) return;
  g_taken = false;
  std::string end;
  if (g_pushed) end += kPopKeyboard;
  g_pushed = false;
  end += kEndSequences;
  nthroots_page_write(end.data(), static_cast<int>(end.size()));
}

TerminalIo::ReadStatus BrowserTerminal::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count,
                                             int timeout_ms) {
  *count = 0;
  if (capacity == 0) return ReadStatus::kTimeout;
  if (!kept_.empty()) {
    const std::size_t n = kept_.size() < capacity ? kept_.size() : capacity;
    std::memcpy(buffer, kept_.data(), n);
    kept_.erase(0, n);
    *count = n;
    return ReadStatus::kData;
  }
  if (page_) {
    const int room = capacity > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(capacity);
    const int n = nthroots_page_read(buffer, room, timeout_ms);
    if (n < 0) return ReadStatus::kEnd;
    if (n == 0) return ReadStatus::kTimeout;
    *count = static_cast<std::size_t>(n);
    return ReadStatus::kData;
  }
  // A stream: Node's standard input, read as it comes.
  for (;;) {
    const ssize_t n = read(kIn, buffer, capacity);
    if (n > 0) {
      *count = static_cast<std::size_t>(n);
      return ReadStatus::kData;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadStatus::kEnd;
  }
}

bool BrowserTerminal::Write(const char* data, std::size_t length) {
  if (page_) {
    // In pieces the page's int length can hold.
    constexpr std::size_t kPiece = 1 << 20;
    while (length > 0) {
      const std::size_t n = length < kPiece ? length : kPiece;
      if (!PageWrite({data, n})) return false;
      data += n;
      length -= n;
    }
    return true;
  }
  while (length > 0) {
    const ssize_t n = write(kOut, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      write_error_ = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

const char* BrowserTerminal::WriteFailure() const {
  if (write_error_ == 0 || write_error_ == EPIPE) return nullptr;
  return std::strerror(write_error_);
}

WindowSize BrowserTerminal::Size() {
  WindowSize size;
  if (!page_) return size;
  const int columns = nthroots_page_columns();
  const int rows = nthroots_page_rows();
  if (columns > 0) size.columns = columns;
  if (rows > 0) size.rows = rows;
  return size;
}

bool BrowserTerminal::TakeResized() { return page_ && nthroots_page_take_resized() != 0; }

void BrowserTerminal::Break() { throw PageBreak{}; }

std::uint64_t BrowserTerminal::NowMs() { return static_cast<std::uint64_t>(emscripten_get_now()); }

void BrowserTerminal::ShowPicture(std::string_view svg, std::string_view description) {
  if (!page_) return;
  nthroots_page_picture(svg.data(), static_cast<int>(svg.size()), description.data(),
                        static_cast<int>(description.size()));
}

void LoadPageSeparators() {
  const auto separator = nthroots_page_present() != 0 ? nthroots_page_separator : nthroots_host_separator;
  char decimal[kSeparatorRoom];
  char thousands[kSeparatorRoom];
  const bool have_decimal = separator(0, decimal, kSeparatorRoom) > 0;
  const bool have_thousands = separator(1, thousands, kSeparatorRoom) >= 0;
  if (!have_decimal) return;  // the C library's, as read before
  SetLocaleSeparators(SeparatorsFromLocaleTexts(have_decimal ? decimal : nullptr,
                                                have_thousands ? thousands : nullptr));
}

}  // namespace nthroots
