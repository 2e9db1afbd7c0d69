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

void ScreenCells::Reset(WindowSize size, std::uint8_t attribute) {
  columns_ = KeptColumns(size.columns);
  rows_ = KeptRows(size.rows, columns_);
  top_ = 0;
  const auto cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
  bytes_.assign(cells, kBlank);
  attributes_.assign(cells, attribute);
}

void ScreenCells::Resize(WindowSize size, int cursor_row, std::uint8_t attribute) {
  ScreenCells old = std::move(*this);
  Reset(size, attribute);
  if (old.rows_ == 0) return;
  // A window that loses rows below the cursor keeps the rows above it.
  const int first = std::clamp(cursor_row - rows_, 0, old.rows_ - 1);
  const int rows = std::min(rows_, old.rows_ - first);
  const auto columns = static_cast<std::size_t>(std::min(columns_, old.columns_));
  for (int r = 1; r <= rows; ++r) {
    std::memcpy(&bytes_[Index(r, 1)], &old.bytes_[old.Index(first + r, 1)], columns);
    std::memcpy(&attributes_[Index(r, 1)], &old.attributes_[old.Index(first + r, 1)], columns);
  }
}

void ScreenCells::Clear(std::uint8_t attribute) {
  std::fill(bytes_.begin(), bytes_.end(), kBlank);
  std::fill(attributes_.begin(), attributes_.end(), attribute);
  top_ = 0;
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
  top_ = (top_ + 1) % rows_;
  BlankRow(rows_, attribute);
}

void ScreenCells::BlankRow(int row, std::uint8_t attribute) {
  const std::size_t at = Index(row, 1);
  const auto n = static_cast<std::size_t>(columns_);
  std::memset(&bytes_[at], kBlank, n);
  std::memset(&attributes_[at], attribute, n);
}

}  // namespace nthroots
