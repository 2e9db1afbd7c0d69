#include "console/worker_threads.h"

#include <pthread.h>
#include <signal.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <utility>

#include "console/platform/posix_signals.h"

namespace nthroots {
namespace {

// A new thread starts with the mask of the thread that starts it: held back
// here, the signals are never the worker's, not even for a moment. SIGABRT
// stays open, as the fault signals do: the worker's own abort() raises it,
// and one sent from outside that a worker takes is passed on to the
// program's own thread by the handler (held back, one sent to the worker
// alone would wait there for ever).
class AsyncSignalsBlocked {
 public:
  AsyncSignalsBlocked() {
    sigset_t async = posix::AsyncSignals();
    sigdelset(&async, SIGABRT);
    blocked_ = pthread_sigmask(SIG_BLOCK, &async, &previous_) == 0;
  }
  ~AsyncSignalsBlocked() {
    if (blocked_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
  AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
  bool blocked_ = false;
};

}  // namespace

// Named, so that a profiler or a signal test can tell them from the
// program's own thread (and a sanitizer's).
constexpr char kWorkerName[] = "nthroots worker";

std::thread StartWorkerThread(std::function<void()> work) {
  AsyncSignalsBlocked blocked;
  return std::thread([work = std::move(work)] {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), kWorkerName);
#endif
    work();
  });
}

int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count >= 1) return count;
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count >= 1 ? static_cast<int>(count) : 1;
}

}  // namespace nthroots
