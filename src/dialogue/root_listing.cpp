#include "dialogue/root_listing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

#include "complex/complex_text.h"
#include "complex/root_rotation.h"
#include "console/console.h"
#include "console/worker_threads.h"
#include "text/number_format.h"

namespace nthroots {
namespace {

// Lines written and flushed before anything else, so the first root is on
// the screen at once, whatever the length of the list.
constexpr std::int64_t kFirstRoots = 32;
// A block of lines: what one worker formats in one go and the writer
// emits in one write (to a pipe or a file).
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kSlotBytes = kBlockBytes + kMaxRootLine;
// Beyond this many workers the writer is the limit; the ring of blocks
// stays within a few MiB for any number of cores.
constexpr int kMaxWorkers = 32;
constexpr std::size_t kMaxRingBytes = 4u << 20;
// The screen writer's flush clock, for the writer waiting on a block.
constexpr std::chrono::milliseconds kFlushWait{30};
// Roots sampled over the whole list to judge its longest line.
constexpr std::int64_t kSampleRoots = 64;

/// "Root k: " for k = first, first + 1, ...: the digits counted up in
/// place, the same text as FormatInteger(k).
class RootLabel {
 public:
  RootLabel(std::int64_t k, std::int64_t count) : padded_(count >= 10) {
    std::uint64_t v = static_cast<std::uint64_t>(k);
    do {
      text_[--begin_] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    Frame(k < 10);
  }

  void Next() {
    std::size_t at = kDigitsEnd;
    while (at > begin_ && text_[at - 1] == '9') text_[--at] = '0';
    if (at > begin_) {
      ++text_[at - 1];
      return;
    }
    // One digit more: 10, 100, ...; no label of two or more digits is padded.
    text_[--begin_] = '1';
    Frame(false);
  }

  /// Copies the text to out as one fixed-size block (bytes past the text
  /// are scratch there) and returns its length.
  std::size_t CopyTo(char* out) const {
    std::memcpy(out, text_ + begin_ - kPrefix.size(), kCopyBytes);
    return end_ - (begin_ - kPrefix.size());
  }

 private:
  static constexpr std::string_view kPrefix = "Root ";
  static constexpr std::size_t kDigitsEnd = 24;  // room for "Root " and 19 digits before it
  // "Root 2147483647: " and a blank at most fit one fixed-size copy.
  static constexpr std::size_t kCopyBytes = 24;

  void Frame(bool single_digit) {
    std::copy(kPrefix.begin(), kPrefix.end(), text_ + begin_ - kPrefix.size());
    end_ = kDigitsEnd;
    text_[end_++] = ':';
    text_[end_++] = ' ';
    if (padded_ && single_digit) text_[end_++] = ' ';
  }

  const bool padded_;
  char text_[kDigitsEnd + kCopyBytes] = {};
  std::size_t begin_ = kDigitsEnd;
  std::size_t end_ = kDigitsEnd;
};

// The longest of the lines of roots sampled evenly from first to last.
std::size_t LongestSampledLine(const TComplexRoots& roots, int digits, std::int64_t first, std::int64_t last,
                               std::string_view line_end, char* scratch) {
  std::size_t longest = 1;
  const std::int64_t step = std::max<std::int64_t>(1, (last - first) / (kSampleRoots - 1));
  for (std::int64_t k = first; k <= last; k += step) {
    std::size_t length = 0;
    WriteRootLines(scratch, &length, roots, digits, k, k, line_end, 0);
    longest = std::max(longest, length);
  }
  return longest;
}

/// Roots first to last in blocks of block_roots: workers format block j
/// into slot j mod the ring's size once the writer has emitted block j minus
/// that size from it; the writer emits the blocks in order. A block whose
/// lines turn out longer than its slot holds is finished by the writer.
class ParallelListing {
 public:
  ParallelListing(Console& console, const TComplexRoots& roots, int digits, std::int64_t first,
                  std::int64_t last, std::int64_t block_roots, int workers)
      : console_(console),
        roots_(roots),
        digits_(digits),
        line_end_(console.LineEnd()),
        first_(first),
        last_(last),
        block_roots_(block_roots),
        blocks_((last - first) / block_roots + 1) {
    slot_count_ = static_cast<std::size_t>(std::max(2, 2 * workers));
    slot_count_ = std::min(slot_count_, std::max<std::size_t>(2, kMaxRingBytes / kSlotBytes));
    slots_ = std::make_unique<Slot[]>(slot_count_);
    for (std::size_t s = 0; s < slot_count_; ++s) {
      // Every buffer is made here: the workers allocate nothing.
      slots_[s].data = std::make_unique_for_overwrite<char[]>(kSlotBytes);
      slots_[s].block = static_cast<std::int64_t>(s);
    }
    // Room for every thread first, so that only a thread's own start can
    // fail below.
    threads_.reserve(static_cast<std::size_t>(workers));
    try {
      for (int w = 0; w < workers; ++w) threads_.push_back(StartWorkerThread([this] { Work(); }));
    } catch (const std::system_error&) {
      // No more threads to be had: the ones started do the work.
    }
  }

  ~ParallelListing() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    for (std::size_t s = 0; s < slot_count_; ++s) slots_[s].free.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  ParallelListing(const ParallelListing&) = delete;
  ParallelListing& operator=(const ParallelListing&) = delete;

  bool Started() const { return !threads_.empty(); }

  /// The writer: every block in order. Throws what the writer or a worker met.
  void Run() {
    for (std::int64_t j = 0; j < blocks_; ++j) {
      Slot& slot = SlotOf(j);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // While the writer waits for a late block, what it has written so
        // far goes out on the flush clock: the screen is never more than
        // that behind.
        while (!ready_.wait_for(lock, kFlushWait, [&] { return Ready(slot, j) || failure_ != nullptr; })) {
          lock.unlock();
          console_.Flush();
          lock.lock();
        }
        if (failure_ != nullptr) std::rethrow_exception(failure_);
      }
      // The slot is the writer's until it hands it back.
      console_.WriteLines({slot.data.get(), slot.length});
      const std::int64_t block_last = BlockLast(j);
      for (std::int64_t k = slot.next; k <= block_last;) {
        k = WriteRootLines(slot.data.get(), &slot.length, roots_, digits_, k, block_last, line_end_, kBlockBytes);
        console_.WriteLines({slot.data.get(), slot.length});
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.ready = false;
        slot.block = j + static_cast<std::int64_t>(slot_count_);
      }
      slot.free.notify_all();
    }
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> data;
    std::size_t length = 0;
    std::int64_t block = 0;  // the block it holds or may take next
    bool ready = false;      // data holds the block's lines from its first root to next - 1
    std::int64_t next = 0;
    std::condition_variable free;
  };

  Slot& SlotOf(std::int64_t block) { return slots_[static_cast<std::size_t>(block) % slot_count_]; }
  static bool Ready(const Slot& slot, std::int64_t block) { return slot.ready && slot.block == block; }
  std::int64_t BlockFirst(std::int64_t block) const { return first_ + block * block_roots_; }
  std::int64_t BlockLast(std::int64_t block) const { return std::min(last_, BlockFirst(block) + block_roots_ - 1); }

  void Work() {
    try {
      for (;;) {
        std::int64_t j;
        Slot* slot;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (stop_ || next_block_ >= blocks_) return;
          j = next_block_++;
          slot = &SlotOf(j);
          slot->free.wait(lock, [&] { return stop_ || (slot->block == j && !slot->ready); });
          if (stop_) return;
        }
        std::size_t length = 0;
        const std::int64_t next = WriteRootLines(slot->data.get(), &length, roots_, digits_, BlockFirst(j),
                                                 BlockLast(j), line_end_, kBlockBytes);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          slot->length = length;
          slot->next = next;
          slot->ready = true;
        }
        ready_.notify_one();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_ == nullptr) failure_ = std::current_exception();
        stop_ = true;
      }
      ready_.notify_one();
    }
  }

  Console& console_;
  const TComplexRoots& roots_;
  const int digits_;
  const std::string_view line_end_;
  const std::int64_t first_;
  const std::int64_t last_;
  const std::int64_t block_roots_;
  const std::int64_t blocks_;
  std::size_t slot_count_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable ready_;  // the writer waits here for its next block
  std::int64_t next_block_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace

std::int64_t WriteRootLines(char* out, std::size_t* length, const TComplexRoots& roots, int digits,
                            std::int64_t first, std::int64_t last, std::string_view line_end,
                            std::size_t byte_limit) {
  *length = 0;
  first = std::max<std::int64_t>(first, 1);
  last = std::min<std::int64_t>(last, roots.size());
  if (first > last) return first;
  // One record for all lines: its form is set once, its numbers per root.
  TComplex root;
  root.Form = roots.Form();
  RootLabel label(first, roots.size());
  // The roots in order: their shown values straight from the rotation
  // wherever it vouches for them, otherwise the exact way.
  TRootRotation rotation(roots, digits, static_cast<std::int32_t>(first - 1), static_cast<std::int32_t>(last - 1));
  const TShownComplexWriter writer(rotation.Form(), digits, rotation.Modulus());
  // The line end (one or two bytes) as one fixed-size copy too.
  char end[2] = {};
  const bool short_end = line_end.size() <= sizeof end;
  if (short_end) std::memcpy(end, line_end.data(), line_end.size());
  char* o = out;
  std::int64_t k = first;
  for (;;) {
    o += label.CopyTo(o);
    // The next label at once: its digits are stored bytewise, and the next
    // line's wide copy of them must not wait for those stores.
    label.Next();
    ShownRoot shown;
    if (rotation.Next(shown)) {
      o += writer.Write(o, shown.a, shown.b);
    } else {
      roots.Components(static_cast<std::int32_t>(k - 1), root.A, root.B);
      o += WriteComplexText(o, root, digits);
    }
    if (short_end) {
      std::memcpy(o, end, sizeof end);
    } else {
      std::memcpy(o, line_end.data(), line_end.size());
    }
    o += line_end.size();
    *length = static_cast<std::size_t>(o - out);
    if (k == last) return last + 1;
    ++k;
    if (*length >= byte_limit) return k;
  }
}

std::int64_t AppendRootLines(std::string& out, const TComplexRoots& roots, int digits, std::int64_t first,
                             std::int64_t last, std::string_view line_end, std::size_t byte_limit) {
  first = std::max<std::int64_t>(first, 1);
  last = std::min<std::int64_t>(last, roots.size());
  char line[kMaxRootLine];
  std::int64_t k = first;
  while (k <= last) {
    if (k > first && out.size() >= byte_limit) break;
    std::size_t length = 0;
    k = WriteRootLines(line, &length, roots, digits, k, k, line_end, 0);
    out.append(line, length);
  }
  return k;
}

void ListRoots(Console& console, const TComplexRoots& roots, int digits, const ListingOptions& options) {
  const std::int64_t last = roots.size();
  std::int64_t k = std::max<std::int64_t>(options.first, 1);
  if (k > last) return;
  const std::string_view line_end = console.LineEnd();
  const auto block = std::make_unique_for_overwrite<char[]>(kSlotBytes);
  std::size_t length = 0;

  const std::int64_t first_end = std::min(last, k + kFirstRoots - 1);
  k = WriteRootLines(block.get(), &length, roots, digits, k, first_end, line_end, kBlockBytes);
  console.WriteLines({block.get(), length});
  if (k > last) return;
  console.Flush();

  const std::int64_t remaining = last - k + 1;
  const int workers = std::min(kMaxWorkers, options.threads > 0 ? options.threads : UsableCores());
  if (workers > 1 && remaining >= options.parallel_from) {
    std::int64_t block_roots = options.block_roots;
    if (block_roots <= 0) {
      // Blocks of about 7/8 of a slot by the longest of the sampled lines,
      // so that nearly every block fits its slot whole.
      const std::size_t longest = LongestSampledLine(roots, digits, k, last, line_end, block.get());
      block_roots = std::max<std::int64_t>(1, static_cast<std::int64_t>(kBlockBytes / 8 * 7 / longest));
    }
    ParallelListing listing(console, roots, digits, k, last, block_roots, workers);
    if (listing.Started()) {
      listing.Run();
      return;
    }
  }
  while (k <= last) {
    k = WriteRootLines(block.get(), &length, roots, digits, k, last, line_end, kBlockBytes);
    console.WriteLines({block.get(), length});
  }
}

}  // namespace nthroots
