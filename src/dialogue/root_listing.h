#pragma once
// The list of roots of a calculation, one line per root: "Root k: " and the
// root's text. A long list is computed by worker threads, at most one per
// core the process may run on, each formatting runs of consecutive lines
// that one writer emits in order; the bytes are the same as with one thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "complex/complex_text.h"
#include "complex/roots.h"

namespace nthroots {

class Console;

/// Room one line needs: "Root 2147483647: ", the room of the widest root
/// text, and a line end of at most two bytes.
inline constexpr std::size_t kMaxRootLine = 18 + kMaxComplexText + 2;

/// Appends the lines of roots first to last (1-based; first >= 1 and last <=
/// roots.size()): "Root ", k, ": ", one blank more when there are at least 10
/// roots and k < 10, the root's text, line_end. Before each line after the
/// first it stops once out holds byte_limit bytes or more. Returns the number
/// of the first root not appended: last + 1 when all are.
std::int64_t AppendRootLines(std::string& out, const TComplexRoots& roots, int digits, std::int64_t first,
                             std::int64_t last, std::string_view line_end, std::size_t byte_limit = SIZE_MAX);

/// The same lines written at out, which has room for byte_limit +
/// kMaxRootLine bytes (line_end at most two bytes): each byte written once.
/// Before each line after the first it stops once byte_limit bytes or more
/// are written. *length gets the bytes written; returns the first root not
/// written.
std::int64_t WriteRootLines(char* out, std::size_t* length, const TComplexRoots& roots, int digits,
                            std::int64_t first, std::int64_t last, std::string_view line_end,
                            std::size_t byte_limit);

/// Lists of at least this many roots (after the first lines, which are
/// written at once) are computed by worker threads.
inline constexpr std::int64_t kParallelFromRoots = 16384;

struct ListingOptions {
  /// The first root listed; the list always runs to the last root.
  std::int64_t first = 1;
  /// The most worker threads for a long list; 0: one per core the process
  /// may run on (at most 6). Fewer run when the output takes the lines no
  /// faster, or when no more can be had.
  int threads = 0;
  /// Roots per hand-off of a worker; 0: from the longest of lines sampled over the list.
  std::int64_t block_roots = 0;
  std::int64_t parallel_from = kParallelFromRoots;
  /// For tests and benchmarks: gets the number of workers that ran (0: one thread alone).
  int* workers_started = nullptr;
  /// For tests: called by a worker where it hands on its progress through
  /// run r (0-based among the runs), with the pieces handed on so far (0
  /// before the first), so that a test can stall it there.
  std::function<void(std::int64_t r, int pieces)> worker_pause;
  /// For tests: gets the number of runs the writer took over from a
  /// stalled worker.
  int* runs_taken_over = nullptr;
};

/// Writes the lines of the roots from options.first to the last, each ending
/// its row, through the console; the first lines are flushed at once.
/// Throws OutputGone (after stopping the workers) when the output has gone.
void ListRoots(Console& console, const TComplexRoots& roots, int digits, const ListingOptions& options = {});

}  // namespace nthroots
