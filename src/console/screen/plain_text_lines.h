#pragma once
// Whole lines of plain text, checked where they are made: a listing's
// worker checks the lines it formatted while they are still in its own
// cache, so the writer need not read them once more before they go out.

#include <cstdint>
#include <string_view>

namespace nthroots {

/// Whether every byte is printable ASCII or a line feed, and then, in
/// *line_feeds, how many line feeds there are.
bool PlainTextLines(std::string_view text, std::int64_t* line_feeds);

/// The line feeds of text when it is plain text as PlainTextLines says,
/// otherwise -1.
inline std::int64_t PlainLineFeeds(std::string_view text) {
  std::int64_t line_feeds = 0;
  return PlainTextLines(text, &line_feeds) ? line_feeds : -1;
}

}  // namespace nthroots
