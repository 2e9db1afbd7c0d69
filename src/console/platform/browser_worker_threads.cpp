#include "console/worker_threads.h"

#include <system_error>

namespace nthroots {

// The page's program runs on the page's one thread (no cross-origin
// isolation, so no shared memory for more): every listing is written by it.
std::thread StartWorkerThread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

int UsableCores() { return 1; }

}  // namespace nthroots
