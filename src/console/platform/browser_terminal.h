#pragma once
// The web page's terminal (xterm.js), through the page's glue (the object
// Module.nthrootsPage of web/nthroots.js): bytes out to it, its data and its
// key reports in, its size, the picture beside it. Reads wait through
// Asyncify: the page's event loop runs while the program waits for a key or
// for its timeout, and while a long listing lets the terminal catch up.
//
// Sequences sent at start: the background colour and palette queries OSC 11
// and OSC 4;255, the keyboard protocol query CSI ?u and the device
// attributes query CSI c; the page answers the protocol query itself (its
// glue encodes the page's key events as the protocol's reports), so the
// protocol's push CSI >15u follows. At the end: CSI <u, CSI ?7h, CSI 0m,
// CSI ?25h.
//
// Without a page (the same program run by Node, as a command) standard
// input and output are a stream and plain text, as a pipe's are.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/platform/terminal_io.h"

namespace nthroots {

/// Thrown by BrowserTerminal::Break: Ctrl+Break ends the page's program,
/// which reports it as a terminal's break signal would (status 131).
struct PageBreak {};

/// The page's exit status for Ctrl+Break: SIGQUIT's 128 + 3, as on a terminal.
inline constexpr int kPageBreakStatus = 131;

class BrowserTerminal final : public TerminalIo {
 public:
  BrowserTerminal();
  /// Gives the terminal back (same as Restore()).
  ~BrowserTerminal() override;
  BrowserTerminal(const BrowserTerminal&) = delete;
  BrowserTerminal& operator=(const BrowserTerminal&) = delete;

  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override;
  /// False once the page has started the program again (its output has
  /// gone); throws PageBreak for Ctrl+Break pressed during the output.
  bool Write(const char* data, std::size_t length) override;
  WindowSize Size() override;
  bool TakeResized() override;
  /// Throws PageBreak.
  void Break() override;
  std::uint64_t NowMs() override;
  OutputKind Output() const override { return output_; }
  InputKind Input() const override { return input_; }
  bool Colours() const override { return true; }
  TerminalTheme Theme() const override { return theme_; }
  bool ShowsPictures() const override { return page_; }
  void ShowPicture(std::string_view svg, std::string_view description) override;

  /// True when the page answered the keyboard protocol query and the
  /// protocol's flags were pushed.
  bool KeyboardProtocol() const { return keyboard_protocol_; }

  /// Idempotent: the keyboard protocol popped, auto-wrap on, colours reset,
  /// cursor shown.
  static void Restore();

  /// After Write has failed: the reason when output was lost, nullptr when
  /// the reader has simply gone (EPIPE).
  const char* WriteFailure() const;

 private:
  void AskTerminal();

  bool page_ = false;
  OutputKind output_ = OutputKind::kPlain;
  InputKind input_ = InputKind::kStream;
  bool keyboard_protocol_ = false;
  TerminalTheme theme_;
  std::string kept_;     // keys typed while the start-up queries were answered
  int write_error_ = 0;  // errno of the failed write (without a page)
};

/// The page's decimal and thousands separators (its language's, or the one
/// its reader chose) become the program's. Without a page (Node) those of
/// the locale that LC_ALL, LC_NUMERIC or LANG names, as far as Node's Intl
/// knows it; for C and POSIX nothing changes.
void LoadPageSeparators();

}  // namespace nthroots
