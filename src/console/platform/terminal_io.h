#pragma once
// What the console needs from the outside world: bytes in, bytes out, the
// window's size and a clock. The POSIX terminal implements it; tests fake it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console_values.h"

namespace nthroots {

class CellConsole;

class TerminalIo {
 public:
  virtual ~TerminalIo() = default;

  enum class ReadStatus { kData, kTimeout, kEnd, kNotice };

  /// Waits at most timeout_ms (-1: without limit) for input and reads what is
  /// there, at most capacity bytes, into buffer; *count gets the number read.
  /// kEnd: the input has ended (or cannot be read any more). kNotice: nothing
  /// read, the wait was cut short by a notice (TakeRepaint, TakeResized); wait
  /// again after taking it.
  virtual ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) = 0;

  /// Writes all bytes (retrying short and interrupted writes). False when the
  /// output is gone (closed, EPIPE, EIO): nothing more can be shown.
  virtual bool Write(const char* data, std::size_t length) = 0;

  /// The window's current size.
  virtual WindowSize Size() = 0;

  /// True once after each change of the window's size.
  virtual bool TakeResized() = 0;

  /// True once after the terminal was taken back from a stop (job control):
  /// others have written over the window meanwhile, so it is drawn again.
  virtual bool TakeRepaint() { return false; }

  /// Ctrl+Break read as a key (terminals that report every key): ends the
  /// program as the terminal's own break signal would. Returns only where
  /// that signal is ignored.
  virtual void Break() {}

  /// A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;

  virtual OutputKind Output() const = 0;
  virtual InputKind Input() const = 0;
  /// Colour sequences wanted (false with NO_COLOR).
  virtual bool Colours() const = 0;
  /// The terminal's background, as far as it told, and the colours it takes.
  virtual TerminalTheme Theme() const { return {}; }

  /// True where a picture can be shown beside the terminal (a web page).
  virtual bool ShowsPictures() const { return false; }
  /// Shows an SVG picture beside the terminal, with its text alternative;
  /// where ShowsPictures() is false nothing happens.
  virtual void ShowPicture(std::string_view /*svg*/, std::string_view /*description*/) {}

  /// The console as cells and key events (console/platform/cell_console.h), when it
  /// is one; nullptr for a byte stream or a terminal of escape sequences.
  virtual CellConsole* Cells() { return nullptr; }
};

}  // namespace nthroots
