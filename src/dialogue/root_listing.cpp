#include "dialogue/root_listing.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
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
// What one thread alone formats in one go and emits in one write.
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kSlotBytes = kBlockBytes + kMaxRootLine;
// Without room for that, one thread alone still lists, in smaller writes.
constexpr std::size_t kSmallBlockBytes = 4 * 1024;
// The workers' hand-off: a run of consecutive roots that one worker formats
// into one of its buffers, for a few hundred microseconds without a pause,
// and that the writer emits in one write.
constexpr std::size_t kRunBytes = 128 * 1024;
constexpr std::size_t kRunSlotBytes = kRunBytes + kMaxRootLine;
// Beyond this many workers a single writer is the limit.
constexpr int kMaxWorkers = 6;
// The workers' buffers together, whatever their number: at least two each,
// so that one formats the next run while the writer emits the last, and
// more when there are fewer workers, so that the others go on for a while
// when one of them waits for its core (on a busy machine).
constexpr std::size_t kRingBytes = std::size_t{3} << 19;  // 1.5 MiB
constexpr int kMinSlotsPerWorker = 2;
constexpr int kMaxSlotsPerWorker = 8;
// A run its worker has not finished after this wait (it waits for its core
// on a busy machine) the writer formats itself; the worker's copy is
// dropped. At least four times as long as the last run took a worker, so
// that on a quiet machine it does not happen.
constexpr std::chrono::microseconds kTakeOverAfter{500};
constexpr int kTakeOverRuns = 4;
using Clock = std::chrono::steady_clock;
// The screen writer's flush clock, for the writer waiting on a run.
constexpr std::chrono::milliseconds kFlushWait{30};
// The pool grows by one when, since it last grew (at least this long ago),
// the writer has waited for runs a quarter of the time or more: an output
// that takes bursts at memory speed now and then (a reader that sleeps
// between large reads) does not count as one the workers cannot keep up with.
constexpr std::chrono::milliseconds kGrowAfter{1};
constexpr int kGrowWhenWaitingOneIn = 4;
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

/// Roots first to last in runs of run_roots consecutive roots. A worker
/// claims the next run whenever one of its buffers is free, formats the
/// whole run there without a pause and hands it over; the writer emits the
/// runs in order. A run whose lines turn out longer than its buffer holds is
/// finished by the writer, and one that is late is formatted by the writer
/// itself. The pool starts with one worker, and the writer adds one when it
/// has waited for runs much of the time while no worker waited for a buffer:
/// an output that takes the lines no faster (a terminal, a pipe to a
/// slow reader) keeps few workers, and none sleeps and wakes for every run.
/// A worker that cannot be had (no memory for its buffers, no thread)
/// leaves the work to those already there.
class ParallelListing {
 public:
  ParallelListing(Console& console, const TComplexRoots& roots, int digits, std::int64_t first,
                  std::int64_t last, std::int64_t run_roots, int max_workers, char* own_block,
                  std::size_t own_block_bytes, int* workers_started)
      : console_(console),
        roots_(roots),
        digits_(digits),
        line_end_(console.LineEnd()),
        first_(first),
        last_(last),
        run_roots_(run_roots),
        runs_((last - first) / run_roots + 1),
        max_workers_(std::min(max_workers, kMaxWorkers)),
        slots_per_worker_(std::clamp(static_cast<int>(kRingBytes / kRunBytes) / max_workers_, kMinSlotsPerWorker,
                                     kMaxSlotsPerWorker)),
        own_block_(own_block),
        own_block_bytes_(own_block_bytes),
        workers_started_(workers_started) {
    AddWorker();
  }

  ~ParallelListing() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    for (int w = 0; w < started_; ++w) workers_[static_cast<std::size_t>(w)]->wake.notify_one();
    for (int w = 0; w < started_; ++w) workers_[static_cast<std::size_t>(w)]->thread.join();
    if (workers_started_ != nullptr) *workers_started_ = started_;
  }

  ParallelListing(const ParallelListing&) = delete;
  ParallelListing& operator=(const ParallelListing&) = delete;

  int Started() const { return started_; }

  /// The writer: every run in order. Throws what the writer or a worker met.
  void Run() {
    for (std::int64_t r = 0; r < runs_; ++r) {
      Slot* const slot = AwaitRun(r);
      if (slot == nullptr) {
        for (std::int64_t k = RunFirst(r); k <= RunLast(r);) {
          std::size_t length = 0;
          k = WriteRootLines(own_block_, &length, roots_, digits_, k, RunLast(r), line_end_, own_block_bytes_);
          console_.WriteLines({own_block_, length});
        }
        continue;
      }
      // The slot is the writer's until it hands it back. Its worker checked
      // the lines already: read here, they would only come back to that
      // worker's cache for the next run at a cost.
      console_.WriteLines({slot->data.get(), slot->length}, slot->line_feeds);
      const std::int64_t run_last = RunLast(r);
      for (std::int64_t k = slot->next; k <= run_last;) {
        k = WriteRootLines(slot->data.get(), &slot->length, roots_, digits_, k, run_last, line_end_, kRunBytes);
        console_.WriteLines({slot->data.get(), slot->length});
      }
      Worker* const owner = slot->owner;
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->run = kFree;
        slot->ready = false;
        Claimed(r) = nullptr;
        wake = owner->waiting;
      }
      if (wake) owner->wake.notify_one();
    }
  }

 private:
  static constexpr std::int64_t kFree = -1;
  // Runs claimed and not yet emitted each hold a slot: never more than all
  // the slots there can be.
  static constexpr std::size_t kClaimedRing =
      std::max(std::size_t{kMinSlotsPerWorker} * kMaxWorkers, kRingBytes / kRunBytes);

  struct Worker;
  struct Slot {
    std::unique_ptr<char[]> data;
    Worker* owner = nullptr;
    std::int64_t run = kFree;  // the run it holds
    bool ready = false;        // data holds the run's lines from its first root to next - 1
    bool taken_over = false;   // the writer formats the run itself: this copy is dropped
    std::size_t length = 0;
    std::int64_t next = 0;
    std::int64_t line_feeds = -1;  // Console::PlainLineFeeds of the lines (plain text only)
  };
  struct Worker {
    std::array<Slot, kMaxSlotsPerWorker> slots;
    int slot_count = 0;
    std::condition_variable wake;  // one of its slots given back, or the end
    bool waiting = false;
    std::thread thread;
  };

  Slot*& Claimed(std::int64_t run) { return claimed_[static_cast<std::size_t>(run) % kClaimedRing]; }
  std::int64_t RunFirst(std::int64_t run) const { return first_ + run * run_roots_; }
  std::int64_t RunLast(std::int64_t run) const { return std::min(last_, RunFirst(run) + run_roots_ - 1); }

  // One worker more, with its buffers (made here: a worker allocates
  // nothing); none when either cannot be had, and no later attempt.
  void AddWorker() {
    try {
      auto worker = std::make_unique<Worker>();
      for (; worker->slot_count < slots_per_worker_; ++worker->slot_count) {
        Slot& slot = worker->slots[static_cast<std::size_t>(worker->slot_count)];
        slot.data = std::make_unique_for_overwrite<char[]>(kRunSlotBytes);
        slot.owner = worker.get();
      }
      Worker* const w = worker.get();
      w->thread = StartWorkerThread([this, w] { Work(*w); });
      workers_[static_cast<std::size_t>(started_++)] = std::move(worker);
    } catch (const std::bad_alloc&) {
      max_workers_ = started_;
    } catch (const std::system_error&) {
      max_workers_ = started_;
    }
  }

  // Run r once a worker has formatted it; nullptr when the writer is to
  // format it itself. While the writer waits, what it has written so far
  // goes out on the flush clock: the screen is never more than that behind.
  Slot* AwaitRun(std::int64_t r) {
    const Clock::time_point since = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] {
      const Slot* slot = Claimed(r);
      return failure_ != nullptr || (slot != nullptr && slot->run == r && slot->ready);
    };
    while (!ready()) {
      // Every worker busy and still the writer waits, much of the time: one more.
      const Clock::time_point now = Clock::now();
      if (waiting_workers_ == 0 && started_ < max_workers_ && next_run_ < runs_ && now - grown_at_ >= kGrowAfter &&
          kGrowWhenWaitingOneIn * waited_since_growth_ >= now - grown_at_) {
        grown_at_ = now;
        waited_since_growth_ = {};
        lock.unlock();
        AddWorker();
        lock.lock();
        continue;
      }
      const Clock::duration take_over = std::max<Clock::duration>(kTakeOverAfter, kTakeOverRuns * run_time_);
      const Clock::duration waited = Clock::now() - since;
      if (waited < take_over) {
        writer_waits_for_ = r;
        const Clock::duration wait = std::min<Clock::duration>(take_over - waited, kFlushWait);
        const Clock::time_point wait_start = Clock::now();
        const bool woken = ready_.wait_for(lock, wait, ready);
        waited_since_growth_ += Clock::now() - wait_start;
        writer_waits_for_ = kFree;
        // A long wait: what was written so far goes out meanwhile.
        if (!woken && wait == kFlushWait) {
          lock.unlock();
          console_.Flush();
          lock.lock();
        }
      } else {
        Slot* const late = Claimed(r);
        if (late != nullptr) {
          late->taken_over = true;
          Claimed(r) = nullptr;
          return nullptr;
        }
        if (next_run_ == r) {
          ++next_run_;
          return nullptr;
        }
      }
    }
    if (failure_ != nullptr) std::rethrow_exception(failure_);
    return Claimed(r);
  }

  static Slot* FreeSlot(Worker& worker) {
    for (int s = 0; s < worker.slot_count; ++s) {
      Slot& slot = worker.slots[static_cast<std::size_t>(s)];
      if (slot.run == kFree) return &slot;
    }
    return nullptr;
  }

  void Work(Worker& worker) {
    try {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        if (stop_ || next_run_ >= runs_) return;
        Slot* const slot = FreeSlot(worker);
        if (slot == nullptr) {
          worker.waiting = true;
          ++waiting_workers_;
          worker.wake.wait(lock);
          worker.waiting = false;
          --waiting_workers_;
          continue;
        }
        const std::int64_t r = next_run_++;
        slot->run = r;
        slot->ready = false;
        Claimed(r) = slot;
        lock.unlock();
        const Clock::time_point start = Clock::now();
        std::size_t length = 0;
        const std::int64_t next =
            WriteRootLines(slot->data.get(), &length, roots_, digits_, RunFirst(r), RunLast(r), line_end_, kRunBytes);
        const std::int64_t line_feeds = plain_text_ ? Console::PlainLineFeeds({slot->data.get(), length}) : -1;
        const Clock::duration took = Clock::now() - start;
        lock.lock();
        run_time_ = took;
        if (slot->taken_over) {
          slot->taken_over = false;
          slot->run = kFree;
          continue;
        }
        slot->length = length;
        slot->next = next;
        slot->line_feeds = line_feeds;
        slot->ready = true;
        if (writer_waits_for_ == r) ready_.notify_one();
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
  // Lines as plain text (not through a window's cells): the workers check them.
  const bool plain_text_ = line_end_ == "\n";
  const std::int64_t first_;
  const std::int64_t last_;
  const std::int64_t run_roots_;
  const std::int64_t runs_;
  // The writer's own: the pool's size and its limit.
  int max_workers_;
  const int slots_per_worker_;
  int started_ = 0;
  Clock::time_point grown_at_ = Clock::now();
  Clock::duration waited_since_growth_{};
  char* const own_block_;
  const std::size_t own_block_bytes_;
  int* const workers_started_;
  std::array<std::unique_ptr<Worker>, kMaxWorkers> workers_;

  std::mutex mutex_;
  std::condition_variable ready_;  // the writer waits here for its next run
  std::array<Slot*, kClaimedRing> claimed_{};
  std::int64_t next_run_ = 0;
  std::int64_t writer_waits_for_ = kFree;
  int waiting_workers_ = 0;
  Clock::duration run_time_{};  // what the last run took its worker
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
  if (options.workers_started != nullptr) *options.workers_started = 0;
  const std::int64_t last = roots.size();
  std::int64_t k = std::max<std::int64_t>(options.first, 1);
  if (k > last) return;
  const std::string_view line_end = console.LineEnd();
  // Without memory for a block, the lines still come, in smaller writes.
  std::unique_ptr<char[]> heap_block;
  try {
    heap_block = std::make_unique_for_overwrite<char[]>(kSlotBytes);
  } catch (const std::bad_alloc&) {
  }
  char small_block[kSmallBlockBytes + kMaxRootLine];
  char* const block = heap_block != nullptr ? heap_block.get() : small_block;
  const std::size_t block_bytes = heap_block != nullptr ? kBlockBytes : kSmallBlockBytes;
  std::size_t length = 0;

  const std::int64_t first_end = std::min(last, k + kFirstRoots - 1);
  while (k <= first_end) {
    k = WriteRootLines(block, &length, roots, digits, k, first_end, line_end, block_bytes);
    console.WriteLines({block, length});
  }
  if (k > last) return;
  console.Flush();

  const std::int64_t remaining = last - k + 1;
  const int workers = std::min(kMaxWorkers, options.threads > 0 ? options.threads : UsableCores());
  if (workers > 1 && remaining >= options.parallel_from) {
    std::int64_t run_roots = options.block_roots;
    if (run_roots <= 0) {
      // Runs of about 7/8 of a buffer by the longest of the sampled lines,
      // so that nearly every run fits its buffer whole.
      const std::size_t longest = LongestSampledLine(roots, digits, k, last, line_end, block);
      run_roots = std::max<std::int64_t>(1, static_cast<std::int64_t>(kRunBytes / 8 * 7 / longest));
    }
    ParallelListing listing(console, roots, digits, k, last, run_roots, workers, block, block_bytes,
                            options.workers_started);
    if (listing.Started() > 0) {
      listing.Run();
      return;
    }
  }
  while (k <= last) {
    k = WriteRootLines(block, &length, roots, digits, k, last, line_end, block_bytes);
    console.WriteLines({block, length});
  }
}

}  // namespace nthroots
