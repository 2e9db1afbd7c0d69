// Random bytes through the whole key path: decoder (either input kind, idle
// waits at random points), ReadKey's rules and the line editor. Checks that
// nothing crashes, the decoder keeps no more than one sequence back (after a
// quiet wait none, but the start of a colour answer, at most as long as the
// longest answer taken), and no returned line is longer than the editor
// allows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/keys/key_decode.h"
#include "console/keys/key_reader.h"
#include "console/keys/terminal_reply.h"
#include "console/line_editor.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nthroots;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  KeyDecoder decoder((flags & 1) != 0 ? InputKind::kStream : InputKind::kTerminal);
  decoder.SetLineFeedIsEnter((flags & 2) != 0);
  KeyReader reader;
  LineEditor editor;
  std::string echo;
  bool line_started = false;

  const auto use_event = [&](const KeyEvent& event) {
    reader.Accept(event);
    while (reader.HasPending()) {
      const KeyCode key = reader.TakeKey();
      if (!line_started) {
        while (auto stored = editor.Start()) Check(stored->size() <= 254);
        line_started = true;
      }
      echo.clear();
      if (auto line = editor.Feed(key, echo)) {
        Check(line->size() <= 254);
        line_started = false;
      }
      // One key echoes at most the whole line again plus its erasing.
      Check(echo.size() <= 256 * 4);
    }
  };

  // Each chunk: a control byte (length, and whether a quiet wait follows), then its bytes.
  std::size_t i = 1;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - i);
    decoder.Feed(data + i, length);
    i += length;
    while (auto event = decoder.Next(false)) use_event(*event);
    Check(decoder.Buffered() <= KeyDecoder::kMaxSequence);
    // A quiet wait decides everything, except a colour answer that has
    // begun: that waits for its end.
    if ((control & 0x40) != 0 && decoder.Undecided()) {
      while (auto event = decoder.Next(true)) use_event(*event);
      Check(!decoder.Undecided() || decoder.AwaitingAnswer());
    }
  }
  while (auto event = decoder.Next(true)) use_event(*event);
  // A begun answer is held up to its longest: kMaxColourReply bytes, the
  // last of them an ESC that ST or a bare ESC may end it with.
  Check(decoder.Empty() || (decoder.AwaitingAnswer() && decoder.Buffered() <= kMaxColourReply));
  return 0;
}
