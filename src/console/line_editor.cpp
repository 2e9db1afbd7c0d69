/*
 * Edits one input line in a buffer and appends to echo what the screen needs to follow. position_
 * is the cursor and end_ the length, and position_ never passes end_. Start comes before Feed for
 * each line, since it hands out text left over in stored_ before any key is needed; Feed then
 * takes keys until Enter yields a line.
 */
#include "console/line_editor.h"

#include <algorithm>

#include "console/keys/key_codes.h"

namespace nthroots {
namespace {

// Keeps end_ at 254 or less, so the CR and LF added on Enter reach index 255 at most.
constexpr std::size_t kMaxLine = 254;

}  // namespace

std::optional<std::string> LineEditor::Start() {
  position_ = 0;
  end_ = 0;
  if (stored_.empty()) return std::nullopt;
  return TakeStoredLine();
}

// With "ab\r\ncd" stored, this returns "ab", erases four bytes and leaves "cd". Without a line
// end, all the text is taken.
std::string LineEditor::TakeStoredLine() {
  const auto stop = std::find_if(stored_.begin(), stored_.end(), [](char c) { return c == '\r' || c == '\n'; });
  std::string line(stored_.begin(), stop);
  std::size_t used = line.size();
  if (stop != stored_.end()) {
    ++used;
    if (*stop == '\r' && used < stored_.size() && stored_[used] == '\n') ++used;
  }
  stored_.erase(0, used);
  return line;
}

std::optional<std::string> LineEditor::Feed(const KeyCode& key, std::string& echo) {
  if (key.extended) {
    switch (key.code) {
      case extended::kLeft: Left(echo); break;
      case extended::kHome: while (position_ > 0) Left(echo); break;
      case extended::kRight: Right(echo); break;
      case extended::kEnd: while (position_ < end_) Right(echo); break;
      case extended::kKeypadSlash: Type('/', echo); break;
      default: break;
    }
    return std::nullopt;
  }
  switch (key.code) {
    case control::kEnter: {
      echo += "\r\n";
      buffer_[end_] = control::kEnter;
      buffer_[end_ + 1] = control::kLineFeed;
      // Text typed behind a line end of its own (Ctrl+Enter) waits for the next line.
      stored_.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end_ + 2));
      position_ = 0;
      end_ = 0;
      return TakeStoredLine();
    }
    case control::kBackspace:
    case control::kCtrlS:
      Backspace(echo);
      break;
    case control::kEsc:
    case control::kCtrlY:
      // Reprints the tail to bring the cursor to the end: Backspace does nothing elsewhere, and
      // the loop below would never finish.
      echo.append(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
      position_ = end_;
      while (end_ > 0) Backspace(echo);
      break;
    case control::kCtrlZ:
      break;
    default:
      Type(key.code, echo);
      break;
  }
  return std::nullopt;
}

void LineEditor::Type(std::uint8_t byte, std::string& echo) {
  if (position_ >= kMaxLine) return;
  // Overwrites rather than inserts, so in mid-line end_ stays as it is.
  buffer_[position_++] = byte;
  echo.push_back(static_cast<char>(byte));
  end_ = std::max(end_, position_);
}

void LineEditor::Backspace(std::string& echo) {
  if (position_ != end_ || end_ == 0) return;
  echo += "\b \b";
  --position_;
  --end_;
}

void LineEditor::Left(std::string& echo) {
  if (position_ == 0) return;
  --position_;
  echo.push_back('\b');
}

void LineEditor::Right(std::string& echo) {
  if (position_ >= end_) return;
  // Printing the character again moves the screen cursor right and leaves the text unchanged.
  echo.push_back(static_cast<char>(buffer_[position_++]));
}

}  // namespace nthroots
