#pragma once
// The six console operations of the dialogue over one terminal.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys/key_decode.h"
#include "console/keys/key_reader.h"
#include "console/line_editor.h"
#include "console/platform/terminal_io.h"
#include "console/screen/screen_writer.h"

namespace nthroots {

/// Thrown by ReadKey/ReadLine when the input has ended, all output written.
/// in_line: it ended while a line was being read (an answer, not a key).
struct InputEnded {
  bool in_line = false;
};

class Console {
 public:
  explicit Console(TerminalIo& io);
  /// Flushes what is pending (never throws); on a terminal the cursor goes
  /// to the start of a new row first, for the shell's prompt.
  ~Console();

  void ClearScreen();
  void SetTextColor(std::uint8_t colour);
  void Write(std::string_view text);
  void Write(std::int32_t value);
  void Write(char byte);
  void WriteLine(std::string_view text = {});
  void WriteLine(std::int32_t value);

  /// One edited line, without its line end.
  std::string ReadLine();
  /// One key, no echo; a key without a character gives 0 and then its code.
  std::uint8_t ReadKey();

  /// Everything written so far reaches the terminal.
  void Flush();

  /// For a listing: whole lines, each ending in LineEnd(), shown as Write
  /// would show them; as plain text a large piece goes out in one write.
  void WriteLines(std::string_view lines);
  /// The same for lines whose PlainLineFeeds the caller has taken already
  /// (-1: not plain text), where they were made: a listing's worker checks
  /// its lines while they are in its own cache, and the writer does not
  /// read them again.
  void WriteLines(std::string_view lines, std::int64_t plain_line_feeds);
  static std::int64_t PlainLineFeeds(std::string_view lines);
  /// Whether a byte is plain text for PlainLineFeeds (printable ASCII), so
  /// that a maker of lines that knows its bytes can count them itself.
  static bool PlainByte(char byte);
  /// The line end that WriteLines takes: "\n" as plain text, "\r\n" on a
  /// terminal.
  std::string_view LineEnd() const { return screen_.LineEnd(); }
  /// The cursor stands in the first column of its row.
  bool AtLineStart() const { return screen_.Column() == 1; }

  /// A picture can be shown beside the console (a web page's terminal).
  bool ShowsPictures() const { return io_.ShowsPictures(); }
  /// Shows an SVG picture beside the console, with its text alternative,
  /// after everything written so far; elsewhere nothing happens.
  void ShowPicture(std::string_view svg, std::string_view description);

 private:
  KeyEvent NextEvent();
  /// Takes key events until a key is pending.
  void AwaitKey();
  void FollowResize();

  TerminalIo& io_;
  ScreenWriter screen_;
  KeyDecoder decoder_;
  KeyReader reader_;
  LineEditor editor_;
};

}  // namespace nthroots
