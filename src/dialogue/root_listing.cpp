#include "dialogue/root_listing.h"

#include <algorithm>
#include <array>
#include <atomic>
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
#include "text/digit_words.h"
#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/powers_of_ten.h"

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
// A worker hands on its progress through a run piece by piece: what it has
// formatted so far, for the writer to take over from.
constexpr std::size_t kPieceBytes = 16 * 1024;
// A run whose worker has shown no progress for this long (it waits for its
// core on a busy machine) the writer finishes itself from the worker's last
// piece on, so that one worker's wait does not hold up the others. Several
// times what a piece takes on a quiet core, so that there it does not
// happen.
constexpr std::chrono::microseconds kTakeOverAfter{100};
constexpr int kTakeOverPieces = 4;
// And never longer than this: a piece that its worker waited through (for
// its core) can make the pieces' time look long, most of all the first.
constexpr std::chrono::microseconds kLongestTakeOverWait{2000};
using Clock = std::chrono::steady_clock;
// How a quiet core's time for a piece is followed: down at once, up by this
// fraction of the difference, so that a piece its worker waited through
// does not stretch the take-over's wait.
constexpr int kPieceTimeRise = 16;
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

/// "Root k: " for k = first, first + 1, ...: the same text as
/// FormatInteger(k), counted up in a register. k's last eight digits are
/// kept as one word, the last digit in the low byte and each digit d as
/// 0xF6 + d: adding 1 carries through the nines by itself. (A label counted
/// up in memory, byte by byte, would be read back at once by the next
/// line's wide copy, which then waits for those stores.)
class RootLabel {
 public:
  RootLabel(std::int64_t k, std::int64_t count) : padded_(count >= 10) {
    const auto v = static_cast<std::uint64_t>(k);
    high_ = v / detail::kEightDigits;
    low_ = v % detail::kEightDigits;
    counter_ = __builtin_bswap64(detail::Encode8(static_cast<std::uint32_t>(low_))) + kZeroToCounter;
    Measure();
  }

  void Next() {
    ++counter_;
    // The nines carried through are 0 now, the only bytes without their top
    // bit: back to 0xF6, a zero digit.
    counter_ |= ((~counter_ & kTopBits) >> 7) * kCounterZero;
    if (++low_ == detail::kEightDigits) {
      low_ = 0;
      ++high_;
      counter_ = kZeroToCounter + detail::kZeroBytes;
      Measure();
    } else if (low_ == next_length_at_) {
      Measure();
    }
  }

  /// Writes the label at out, with up to 24 bytes of room (bytes past the
  /// text are scratch there), and returns its length.
  std::size_t CopyTo(char* out) const {
    // The eight digit characters, the first in the low byte.
    const std::uint64_t low = __builtin_bswap64(counter_ - kZeroToCounter);
    if (high_ == 0) {
      // "Root ", the digits, ": " and a blank (the padding, or scratch), in
      // three overlapping stores.
      detail::Store8(out, kPrefix);
      detail::Store8(out + kPrefixLength, low >> drop_);
      detail::Store8(out + colon_at_, kColonBlanks);
      return length_;
    }
    // Nine or ten digits: the one or two of high_, then eight.
    const std::uint64_t high = detail::Encode8(static_cast<std::uint32_t>(high_)) >> drop_;
    detail::Store8(out, kPrefix | (high << kPrefixBits));
    detail::Store8(out + kPrefixLength + high_digits_, low);
    detail::Store8(out + kPrefixLength + high_digits_ + 8, kColonBlanks);
    return length_;
  }

 private:
  static constexpr std::uint64_t kPrefix = 0x20746F6F52;  // "Root " in bytes 0 to 4
  static constexpr std::size_t kPrefixLength = 5;
  static constexpr int kPrefixBits = 8 * kPrefixLength;
  static constexpr std::uint64_t kColonBlanks = 0x20203A;  // ":  "
  static constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
  static constexpr std::uint64_t kCounterZero = 0xF6;
  // From '0' + d to 0xF6 + d in every byte, with no carry between bytes.
  static constexpr std::uint64_t kZeroToCounter = 0xC6C6C6C6C6C6C6C6ULL;

  // The lengths, after k gains a digit (and at first).
  void Measure() {
    const int digits = high_ != 0 ? detail::DigitCount(high_) + 8 : detail::DigitCount(low_);
    high_digits_ = high_ != 0 ? static_cast<std::size_t>(digits - 8) : 0;
    drop_ = 8 * (8 - (high_ != 0 ? digits - 8 : digits));
    colon_at_ = kPrefixLength + static_cast<std::size_t>(digits);
    // No label of two or more digits is padded.
    length_ = kPrefixLength + static_cast<std::size_t>(digits) + 2 + (padded_ && digits == 1 ? 1 : 0);
    next_length_at_ = high_ == 0 && digits < 8 ? kPow10[digits] : detail::kEightDigits;
  }

  bool padded_;
  std::uint64_t high_ = 0;  // k / 10^8
  std::uint64_t low_ = 0;   // k % 10^8
  std::uint64_t counter_ = 0;
  std::uint64_t next_length_at_ = 0;
  std::size_t high_digits_ = 0;
  int drop_ = 0;
  std::size_t colon_at_ = 0;
  std::size_t length_ = 0;
};

/// The lines of roots first to last (clamped to 1..roots.size()), written
/// piece by piece in order: one rotation and one label for the whole range.
class RootLines {
 public:
  RootLines(const TComplexRoots& roots, int digits, std::int64_t first, std::int64_t last, std::string_view line_end)
      : roots_(roots),
        digits_(digits),
        line_end_(line_end),
        next_(std::max<std::int64_t>(first, 1)),
        last_(std::min<std::int64_t>(last, roots.size())),
        label_(next_, roots.size()),
        // The roots in order: their shown values straight from the rotation
        // wherever it vouches for them, otherwise the exact way.
        rotation_(roots, digits, static_cast<std::int32_t>(next_ - 1), static_cast<std::int32_t>(last_ - 1)),
        writer_(rotation_.Form(), digits, rotation_.Modulus()),
        short_end_(line_end.size() <= sizeof end_),
        // Labels and number texts are printable ASCII but for the decimal
        // separator, which comes from the locale (the thousands separator
        // is only read, never written).
        plain_(line_end == "\n" && Console::PlainByte(LocaleSeparators().decimal)) {
    root_.Form = roots.Form();
    if (short_end_) std::memcpy(end_, line_end.data(), line_end.size());
  }

  /// The first root not yet written (last + 1 once all are).
  std::int64_t Next() const { return next_; }
  /// Goes on with roots first to last, within the range it was made for.
  void Seek(std::int64_t first, std::int64_t last) {
    next_ = first;
    last_ = last;
    label_ = RootLabel(first, roots_.size());
    rotation_.Seek(static_cast<std::int32_t>(first - 1), static_cast<std::int32_t>(last - 1));
  }
  /// The last Write's lines as Console::PlainLineFeeds would count them,
  /// known without reading them: -1 when they may not be plain text.
  std::int64_t PlainLineFeeds() const { return plain_ ? written_lines_ : -1; }
  bool Done() const { return next_ > last_; }

  /// Writes the next lines at out (room for byte_limit + kMaxRootLine
  /// bytes), each byte once, stopping before a line once byte_limit bytes or
  /// more are written, or after the last; returns the bytes written.
  std::size_t Write(char* out, std::size_t byte_limit) {
    // Locals, which the bytes written cannot alias: members could be
    // reloaded after every store.
    char* o = out;
    auto full = [&] { return static_cast<std::size_t>(o - out) >= byte_limit; };
    std::int64_t k = next_;
    const std::int64_t last = last_;
    RootLabel label = label_;
    const std::string_view line_end = line_end_;
    const bool short_end = short_end_;
    char end[sizeof end_];
    std::memcpy(end, end_, sizeof end);
    // The line end (one or two bytes) as one fixed-size copy too.
    auto end_line = [&] {
      if (short_end) {
        std::memcpy(o, end, sizeof end);
      } else {
        std::memcpy(o, line_end.data(), line_end.size());
      }
      o += line_end.size();
    };
    while (k <= last) {
      ShownRoot shown;
      const std::int32_t same = rotation_.Peek(shown);
      if (same == 0) {
        o += label.CopyTo(o);
        label.Next();
        roots_.Components(static_cast<std::int32_t>(k - 1), root_.A, root_.B);
        o += WriteComplexText(o, root_, digits_);
        end_line();
        rotation_.Skip(1);
        ++k;
        if (full()) break;
        continue;
      }
      // With few digits, many roots in a row show the same values: their
      // text is made once, and each of them is its label and a copy.
      if (!SameShown(shown, last_shown_)) {
        last_length_ = writer_.Write(last_text_, shown.a, shown.b);
        last_shown_ = shown;
      }
      const std::size_t length = last_length_;
      std::int32_t done = 0;
      bool filled = false;
      while (done < same) {
        o += label.CopyTo(o);
        label.Next();
        if (length <= kShortText) {
          std::memcpy(o, last_text_, kShortText);
        } else {
          std::memcpy(o, last_text_, length);
        }
        o += length;
        end_line();
        ++done;
        if (full()) {
          filled = true;
          break;
        }
      }
      rotation_.Skip(done);
      k += done;
      if (filled) break;
    }
    written_lines_ = k - next_;
    next_ = k;
    label_ = label;
    return static_cast<std::size_t>(o - out);
  }


 private:
  const TComplexRoots& roots_;
  const int digits_;
  const std::string_view line_end_;
  std::int64_t next_;
  std::int64_t last_;
  // One record for all lines: its form is set once, its numbers per root.
  TComplex root_;
  RootLabel label_;
  TRootRotation rotation_;
  const TShownComplexWriter writer_;
  char end_[2] = {};
  const bool short_end_;
  const bool plain_;
  std::int64_t written_lines_ = 0;
  // The last text the rotation vouched for, and its values (none at first:
  // no shown value has an unknown number of decimals).
  static constexpr std::size_t kShortText = 32;  // copied as one fixed-size block
  static bool SameShown(const ShownRoot& x, const ShownRoot& y) {
    return x.a.scaled == y.a.scaled && x.b.scaled == y.b.scaled && x.a.negative == y.a.negative &&
           x.b.negative == y.b.negative && x.a.decimals == y.a.decimals && x.b.decimals == y.b.decimals;
  }
  ShownRoot last_shown_{{0, -1, false}, {0, -1, false}};
  std::size_t last_length_ = 0;
  char last_text_[kMaxComplexText];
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
/// whole run there without a pause, handing on its progress piece by piece,
/// and hands the run over; the writer emits the runs in order. A run whose
/// lines turn out longer than its buffer holds is finished by the writer,
/// and so is one whose worker has stalled, from the last piece that worker
/// handed on. The pool starts with one worker, and the writer adds one when
/// it has waited for runs much of the time while no worker waited for a
/// buffer: an output that takes the lines no faster (a terminal, a pipe to
/// a slow reader) keeps few workers, and none sleeps and wakes for every
/// run. A worker that cannot be had (no memory for its buffers, no thread)
/// leaves the work to those already there.
///
/// The hand-offs go through atomics, with no lock: on a busy machine a
/// thread that waits for its core while it holds a lock would hold up all
/// the others. The lock and its condition variables serve only to sleep.
class ParallelListing {
 public:
  ParallelListing(Console& console, const TComplexRoots& roots, int digits, std::int64_t first,
                  std::int64_t last, std::int64_t run_roots, int max_workers, char* own_block,
                  std::size_t own_block_bytes, const ListingOptions& options)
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
        workers_started_(options.workers_started),
        runs_taken_over_(options.runs_taken_over),
        worker_pause_(options.worker_pause) {
    AddWorker();
  }

  ~ParallelListing() {
    stop_.store(true);
    for (int w = 0; w < started_; ++w) Wake(*workers_[static_cast<std::size_t>(w)]);
    for (int w = 0; w < started_; ++w) workers_[static_cast<std::size_t>(w)]->thread.join();
    if (workers_started_ != nullptr) *workers_started_ = started_;
    if (runs_taken_over_ != nullptr) *runs_taken_over_ = taken_over_;
  }

  ParallelListing(const ParallelListing&) = delete;
  ParallelListing& operator=(const ParallelListing&) = delete;

  int Started() const { return started_; }

  /// The writer: every run in order. Throws what the writer or a worker met.
  void Run() {
    for (std::int64_t r = 0; r < runs_; ++r) {
      const Handoff got = AwaitRun(r);
      // The worker checked its lines already: read here, they would only
      // come back to that worker's cache for the next run at a cost.
      if (got.done.length > 0) console_.WriteLines({got.slot->data.get(), got.done.length}, got.done.line_feeds);
      // What the worker did not write: a run longer than its buffer, a run
      // taken over, or one no worker claimed.
      const std::int64_t run_last = RunLast(r);
      if (got.done.next <= run_last) {
        RootLines rest(roots_, digits_, got.done.next, run_last, line_end_);
        while (!rest.Done()) console_.WriteLines({own_block_, rest.Write(own_block_, own_block_bytes_)});
      }
      if (got.slot == nullptr) continue;
      Claimed(r).store(nullptr, std::memory_order_relaxed);
      got.slot->state.store(kIdle);
      if (got.slot->owner->waiting.load()) Wake(*got.slot->owner);
    }
  }

 private:
  static constexpr std::int64_t kFree = -1;
  // Runs claimed and not yet emitted each hold a slot: never more than all
  // the slots there can be.
  static constexpr std::size_t kClaimedRing =
      std::max(std::size_t{kMinSlotsPerWorker} * kMaxWorkers, kRingBytes / kRunBytes);
  // Every piece but a run's last fills its share of the buffer.
  static constexpr std::size_t kPiecesPerRun = kRunBytes / kPieceBytes;
  static_assert(kRunBytes % kPieceBytes == 0);

  // A slot's states. Idle: its worker's to claim. Working: its worker
  // formats a run there. Ready: the run is the writer's. Taken over: the
  // writer goes on from the last piece handed on; the worker stops. Only
  // the writer makes a slot idle again, once it has emitted what it took.
  static constexpr int kIdle = 0;
  static constexpr int kWorking = 1;
  static constexpr int kReady = 2;
  static constexpr int kTakenOver = 3;

  struct Worker;
  // Data holds the run's lines from its first root to next - 1: length
  // bytes, with line_feeds as Console::PlainLineFeeds (-1: not plain text).
  struct Progress {
    std::size_t length = 0;
    std::int64_t next = 0;
    std::int64_t line_feeds = -1;
  };
  struct Slot {
    std::unique_ptr<char[]> data;
    Worker* owner = nullptr;
    std::atomic<int> state{kIdle};
    std::int64_t run = kFree;  // the run it holds, set before it is claimed
    // The progress after each piece; `pieces` of them are handed on.
    std::array<Progress, kPiecesPerRun> piece{};
    std::atomic<int> pieces{0};
  };
  struct Worker {
    std::array<Slot, kMaxSlotsPerWorker> slots;
    int slot_count = 0;
    std::condition_variable wake;  // one of its slots given back, or the end
    std::atomic<bool> waiting{false};
    std::thread thread;
  };
  // What the writer emits of run r: slot's first done.length bytes, then
  // the roots from done.next to the run's last.
  struct Handoff {
    Slot* slot = nullptr;
    Progress done;
  };

  std::atomic<Slot*>& Claimed(std::int64_t run) { return claimed_[static_cast<std::size_t>(run) % kClaimedRing]; }
  std::int64_t RunFirst(std::int64_t run) const { return first_ + run * run_roots_; }
  std::int64_t RunLast(std::int64_t run) const { return std::min(last_, RunFirst(run) + run_roots_ - 1); }

  // Wakes a worker that sleeps (for a slot, or for the end). Under the lock,
  // so it cannot come between the worker's last look and its sleep.
  void Wake(Worker& worker) {
    std::lock_guard<std::mutex> lock(mutex_);
    worker.wake.notify_one();
  }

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

  // The slot of run r when its worker is done with it.
  Slot* ReadySlot(std::int64_t r) {
    Slot* const slot = Claimed(r).load(std::memory_order_acquire);
    return slot != nullptr && slot->run == r && slot->state.load() == kReady ? slot : nullptr;
  }

  static Progress Handed(const Slot& slot, std::int64_t run_first, bool plain_text) {
    const int pieces = slot.pieces.load(std::memory_order_acquire);
    if (pieces == 0) return Progress{0, run_first, plain_text ? 0 : -1};
    return slot.piece[static_cast<std::size_t>(pieces - 1)];
  }

  // Run r once its worker is done with it, or as far as its worker has got
  // when that has stalled. While the writer waits, what it has written so
  // far goes out on the flush clock: the screen is never more than that
  // behind.
  Handoff AwaitRun(std::int64_t r) {
    // The last progress seen, and when: the pieces of a claimed run, or -1
    // while the run is not claimed.
    Clock::time_point progress_at = Clock::now();
    int progress = -1;
    for (;;) {
      if (failed_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::rethrow_exception(failure_);
      }
      if (Slot* const slot = ReadySlot(r)) return Handoff{slot, Handed(*slot, RunFirst(r), plain_text_)};
      // Every worker busy and still the writer waits, much of the time: one more.
      const Clock::time_point now = Clock::now();
      if (waiting_workers_.load() == 0 && started_ < max_workers_ && next_run_.load() < runs_ &&
          now - grown_at_ >= kGrowAfter && kGrowWhenWaitingOneIn * waited_since_growth_ >= now - grown_at_) {
        grown_at_ = now;
        waited_since_growth_ = {};
        AddWorker();
        continue;
      }
      Slot* const slot = Claimed(r).load(std::memory_order_acquire);
      const bool claimed = slot != nullptr && slot->run == r;
      const int seen = claimed ? slot->pieces.load(std::memory_order_relaxed) : -1;
      if (seen != progress) {
        progress = seen;
        progress_at = now;
      }
      const Clock::duration take_over = std::clamp<Clock::duration>(
          kTakeOverPieces * std::chrono::nanoseconds(piece_nanoseconds_.load(std::memory_order_relaxed)), kTakeOverAfter,
          kLongestTakeOverWait);
      const Clock::duration still = now - progress_at;
      if (still < take_over) {
        const Clock::duration wait = std::min<Clock::duration>(take_over - still, kFlushWait);
        bool woken = false;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Said before the last look: a worker that makes run r ready
          // after it sees this and wakes the writer.
          writer_waits_for_.store(r);
          woken = ready_.wait_for(lock, wait, [&] { return failed_.load() || ReadySlot(r) != nullptr; });
          writer_waits_for_.store(kFree);
        }
        waited_since_growth_ += Clock::now() - now;
        // A long wait: what was written so far goes out meanwhile.
        if (!woken && wait == kFlushWait) console_.Flush();
      } else if (claimed) {
        // Its worker has stalled: the writer goes on from its last piece,
        // which the worker no longer touches.
        int working = kWorking;
        if (slot->state.compare_exchange_strong(working, kTakenOver)) {
          ++taken_over_;
          return Handoff{slot, Handed(*slot, RunFirst(r), plain_text_)};
        }
      } else {
        // No worker has claimed it: the writer formats it whole.
        std::int64_t unclaimed = r;
        if (next_run_.compare_exchange_strong(unclaimed, r + 1)) return Handoff{nullptr, {0, RunFirst(r), -1}};
        // A worker has just claimed it: its slot shows soon.
        progress_at = now;
      }
    }
  }

  Slot* FreeSlot(Worker& worker) {
    for (int s = 0; s < worker.slot_count; ++s) {
      Slot& slot = worker.slots[static_cast<std::size_t>(s)];
      if (slot.state.load() == kIdle) return &slot;
    }
    return nullptr;
  }

  void Work(Worker& worker) {
    try {
      // One cursor for all of this worker's runs: its rotation's tables
      // are made once.
      RootLines lines(roots_, digits_, first_, last_, line_end_);
      for (;;) {
        if (stop_.load() || next_run_.load() >= runs_) return;
        Slot* const slot = FreeSlot(worker);
        if (slot == nullptr) {
          std::unique_lock<std::mutex> lock(mutex_);
          // Said before the last look: the writer that gives a slot back
          // after it sees this wakes the worker.
          worker.waiting.store(true);
          ++waiting_workers_;
          worker.wake.wait(lock, [&] { return stop_.load() || FreeSlot(worker) != nullptr; });
          --waiting_workers_;
          worker.waiting.store(false);
          continue;
        }
        const std::int64_t r = next_run_.fetch_add(1);
        if (r >= runs_) return;
        slot->run = r;
        slot->pieces.store(0, std::memory_order_relaxed);
        slot->state.store(kWorking, std::memory_order_relaxed);
        Claimed(r).store(slot, std::memory_order_release);
        FormatRun(*slot, r, lines);
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure_ == nullptr) failure_ = std::current_exception();
        failed_.store(true);
        stop_.store(true);
      }
      ready_.notify_one();
    }
  }

  // A worker's run r into slot, handed on piece by piece, until the run is
  // done, the writer takes it over or the listing ends.
  void FormatRun(Slot& slot, std::int64_t r, RootLines& lines) {
    lines.Seek(RunFirst(r), RunLast(r));
    Progress done{0, RunFirst(r), plain_text_ ? 0 : -1};
    if (worker_pause_) worker_pause_(r, 0);
    // One clock reading a piece: its end is the next one's start.
    Clock::time_point start = Clock::now();
    for (std::size_t p = 0;; ++p) {
      char* const piece = slot.data.get() + done.length;
      const std::size_t written = lines.Write(piece, std::min(kPieceBytes, kRunBytes - done.length));
      done.length += written;
      done.next = lines.Next();
      if (done.line_feeds >= 0) {
        // Known without reading them when the separators are plain;
        // otherwise checked while they are in this worker's cache.
        std::int64_t feeds = lines.PlainLineFeeds();
        if (feeds < 0) feeds = Console::PlainLineFeeds({piece, written});
        done.line_feeds = feeds < 0 ? -1 : done.line_feeds + feeds;
      }
      const Clock::time_point end = Clock::now();
      FollowPieceTime(end - start);
      start = end;
      slot.piece[p] = done;
      slot.pieces.store(static_cast<int>(p + 1), std::memory_order_release);
      if (worker_pause_) worker_pause_(r, static_cast<int>(p + 1));
      if (lines.Done() || done.length >= kRunBytes) {
        int working = kWorking;
        // Said before the writer's last look: it sees the run ready, or the
        // worker sees it waiting and wakes it.
        if (slot.state.compare_exchange_strong(working, kReady) && writer_waits_for_.load() == r) {
          std::lock_guard<std::mutex> lock(mutex_);
          ready_.notify_one();
        }
        return;
      }
      if (slot.state.load() != kWorking || stop_.load()) return;
    }
  }

  void FollowPieceTime(Clock::duration took) {
    const std::int64_t t = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
    const std::int64_t was = piece_nanoseconds_.load(std::memory_order_relaxed);
    // Workers race here; any of their figures will do.
    piece_nanoseconds_.store(t < was || was == 0 ? t : was + (t - was) / kPieceTimeRise, std::memory_order_relaxed);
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
  int* const runs_taken_over_;
  int taken_over_ = 0;
  const std::function<void(std::int64_t, int)>& worker_pause_;
  std::array<std::unique_ptr<Worker>, kMaxWorkers> workers_;

  std::array<std::atomic<Slot*>, kClaimedRing> claimed_{};
  std::atomic<std::int64_t> next_run_{0};
  std::atomic<std::int64_t> writer_waits_for_{kFree};
  std::atomic<int> waiting_workers_{0};
  std::atomic<std::int64_t> piece_nanoseconds_{0};  // what a piece takes a worker on a quiet core
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};

  std::mutex mutex_;  // to sleep on the two below, and for failure_
  std::condition_variable ready_;  // the writer waits here for its next run
  std::exception_ptr failure_;
};

}  // namespace

std::int64_t WriteRootLines(char* out, std::size_t* length, const TComplexRoots& roots, int digits,
                            std::int64_t first, std::int64_t last, std::string_view line_end,
                            std::size_t byte_limit) {
  RootLines lines(roots, digits, first, last, line_end);
  *length = lines.Write(out, byte_limit);
  return lines.Next();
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
  if (options.runs_taken_over != nullptr) *options.runs_taken_over = 0;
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
    ParallelListing listing(console, roots, digits, k, last, run_roots, workers, block, block_bytes, options);
    if (listing.Started() > 0) {
      listing.Run();
      return;
    }
  }
  // One cursor for the rest: its rotation's tables are made once.
  RootLines rest(roots, digits, k, last, line_end);
  while (!rest.Done()) {
    const std::size_t written = rest.Write(block, block_bytes);
    console.WriteLines({block, written}, rest.PlainLineFeeds());
  }
}

}  // namespace nthroots
