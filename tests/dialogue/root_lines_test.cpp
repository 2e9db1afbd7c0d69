// The listing's lines over ranges long enough for the rotation: byte for
// byte the lines the exact path builds (label, text, line end), in every
// form and digit count, with both separators and both line ends, for ranges
// that cross the labels' carries, stop at a byte limit and go on, and reach
// the last root of the largest index.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "dialogue/root_listing.h"
#include "support/number_text_reader.h"
#include "support/scoped_separators.h"

namespace nthroots {
namespace {

constexpr std::int32_t kMaxIndex = 2147483647;

std::string ExactLines(const TComplexRoots& roots, int digits, std::int64_t first, std::int64_t last,
                       const std::string& line_end) {
  std::string lines;
  for (std::int64_t k = first; k <= last; ++k) {
    lines += testing::RootLabel(k, roots.size()) + ComplexText(roots[static_cast<std::int32_t>(k - 1)], digits) +
             line_end;
  }
  return lines;
}

// The lines first to last through WriteRootLines in pieces of at most
// byte_limit bytes (and one line more), each piece a range of its own.
std::string WrittenLines(const TComplexRoots& roots, int digits, std::int64_t first, std::int64_t last,
                         const std::string& line_end, std::size_t byte_limit) {
  const auto room = std::make_unique<char[]>(byte_limit + kMaxRootLine);
  std::string lines;
  for (std::int64_t k = first; k <= last;) {
    std::size_t length = 0;
    k = WriteRootLines(room.get(), &length, roots, digits, k, last, line_end, byte_limit);
    lines.append(room.get(), length);
  }
  return lines;
}

TEST(RootLines, RotatedRangesEqualTheExactPathByteForByte) {
  const testing::ScopedSeparators separators;
  struct Range {
    double r, t;
    std::int32_t n;
    std::int64_t first, last;
  } const ranges[] = {
      {8, 0, 1100, 1, 1100},                     // labels 9 -> 10 -> 100 -> 1000
      {-5.5, 2.25, 30000000, 9999000, 10001000},  // the eighth digit appears
      {1, 0, 20000000, 4999000, 5001000},        // components at 0 and +-1
      {5, 2.5, kMaxIndex, 2147481000, 2147483647},
  };
  for (const Separators s : {Separators{'.', ','}, Separators{',', '.'}}) {
    separators.Set(s);
    for (const Range& range : ranges) {
      for (const std::string& form : FormNames) {
        const TComplexRoots roots = ComputeRoots(TComplex{FormNames[3], range.r, range.t}, range.n, form);
        for (int digits = 0; digits <= 7; ++digits) {
          for (const std::string line_end : {"\n", "\r\n"}) {
            const std::string exact = ExactLines(roots, digits, range.first, range.last, line_end);
            for (std::size_t limit : {std::size_t{1000}, std::size_t{64 * 1024}}) {
              ASSERT_EQ(WrittenLines(roots, digits, range.first, range.last, line_end, limit), exact)
                  << form << ", digits " << digits << ", separator " << s.decimal << ", limit " << limit
                  << ", roots from " << range.first;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace nthroots
