#include "console/screen/screen_cells.h"

#include <algorithm>
#include <cstring>

namespace nthroots {
namespace {

constexpr std::uint8_t kBlank = 32;

int KeptColumns(int columns) { return std::clamp(columns, 1, ScreenCells::kMaxColumns); }

int KeptRows(int rows, int columns) {
  const std::int64_t fit = ScreenCells::kMaxCells / columns;
  return static_cast<int>(std::clamp<std::int64_t>(rows, 1, fit));
}

}  // namespace

namespace {

// Scroll-back rows kept beside a window, memory allowing: enough for a
// window that grows a lot at once, and never fewer than it has itself.
constexpr int kMinHistoryRows = 1000;

int HistoryRoom(int rows, int stride, bool scroll_back) {
  if (!scroll_back) return 0;
  const int wanted = std::max(rows, kMinHistoryRows);
  return static_cast<int>(std::clamp<std::int64_t>(ScreenCells::kMaxCells / stride - rows, 0, wanted));
}

}  // namespace

void ScreenCells::Reset(WindowSize size, std::uint8_t attribute, bool scroll_back) {
  const int columns = KeptColumns(size.columns);
  const int rows = KeptRows(size.rows, columns);
  Allocate(rows, columns, columns, rows + HistoryRoom(rows, columns, scroll_back), attribute);
}

void ScreenCells::Allocate(int rows, int columns, int stride, int capacity, std::uint8_t attribute) {
  rows_ = rows;
  columns_ = columns;
  stride_ = stride;
  capacity_ = capacity;
  history_ = 0;
  top_ = 0;
  const auto cells = static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(stride_);
  bytes_.assign(cells, kBlank);
  attributes_.assign(cells, attribute);
}

int ScreenCells::Resize(WindowSize size, int cursor_row, std::uint8_t attribute, bool scroll_back) {
  ScreenCells old = std::move(*this);
  const int columns = KeptColumns(size.columns);
  const int rows = KeptRows(size.rows, columns);
  // The cells of a wider window stay, where memory allows.
  const int stride = old.stride_ > columns && std::int64_t{rows} * old.stride_ <= kMaxCells ? old.stride_ : columns;
  const int history_room = HistoryRoom(rows, stride, scroll_back);
  Allocate(rows, columns, stride, rows + history_room, attribute);
  if (old.rows_ == 0) return std::clamp(cursor_row, 1, rows_);
  // The old rows, scroll-back and window, as one run: new row r is old row
  // start + r. A window that loses rows below the cursor keeps the rows
  // above it; a taller one takes rows back from the scroll-back.
  const int old_history = scroll_back ? old.history_ : 0;
  const int first = std::clamp(cursor_row - rows_, 0, old.rows_ - 1);
  const int taken_back = std::min(std::max(rows_ - old.rows_, 0), old_history);
  const int start = first - taken_back;
  const auto width = static_cast<std::size_t>(std::min(stride_, old.stride_));
  const auto copy = [&](int row) {
    std::memcpy(&bytes_[Index(row, 1)], &old.bytes_[old.Index(start + row, 1)], width);
    std::memcpy(&attributes_[Index(row, 1)], &old.attributes_[old.Index(start + row, 1)], width);
  };
  for (int r = 1; r <= rows_ && start + r <= old.rows_; ++r) copy(r);
  while (history_ < history_room && start - history_ > -old_history) copy(-history_++);
  return cursor_row - start;
}

void ScreenCells::Clear(std::uint8_t attribute) {
  // The scroll-back stays, as a terminal's does.
  for (int r = 1; r <= rows_; ++r) BlankRow(r, attribute);
}

void ScreenCells::BlankFrom(int row, int column, std::uint8_t attribute) {
  if (row < 1 || row > rows_ || column < 1 || column > stride_) return;
  const std::size_t at = Index(row, column);
  const auto n = static_cast<std::size_t>(stride_ - column + 1);
  std::memset(&bytes_[at], kBlank, n);
  std::memset(&attributes_[at], attribute, n);
}

void ScreenCells::WriteKept(int row, int column, const char* bytes, std::size_t count, std::uint8_t attribute) {
  const std::size_t room = static_cast<std::size_t>(columns_ - column + 1);
  const std::size_t n = count < room ? count : room;
  const std::size_t at = Index(row, column);
  std::memcpy(&bytes_[at], bytes, n);
  std::memset(&attributes_[at], attribute, n);
}

void ScreenCells::ScrollUp(std::uint8_t attribute) {
  if (rows_ == 0) return;
  top_ = (top_ + 1) % capacity_;
  history_ = std::min(history_ + 1, capacity_ - rows_);
  BlankRow(rows_, attribute);
}

void ScreenCells::BlankRow(int row, std::uint8_t attribute) {
  const std::size_t at = Index(row, 1);
  const auto n = static_cast<std::size_t>(stride_);
  std::memset(&bytes_[at], kBlank, n);
  std::memset(&attributes_[at], attribute, n);
}

}  // namespace nthroots
