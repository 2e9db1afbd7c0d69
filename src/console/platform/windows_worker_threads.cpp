#include "console/worker_threads.h"

#include <utility>

namespace nthroots {

// No signals to keep from a worker: the console's events come to a thread
// of their own.
std::thread StartWorkerThread(std::function<void()> work) { return std::thread(std::move(work)); }

int UsableCores() {
  const unsigned count = std::thread::hardware_concurrency();
  return count >= 1 ? static_cast<int>(count) : 1;
}

}  // namespace nthroots
