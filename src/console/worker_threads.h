#pragma once
// What the platform gives the worker threads of a long listing: threads that
// leave the asynchronous signals to the program's own threads, and the
// number of cores to run them on.

#include <functional>
#include <thread>

namespace nthroots {

/// Starts a thread that runs work and takes no asynchronous signal: an
/// ending signal, a stop, a resize or a reader that has gone reaches a
/// thread of the program's own, which acts on it. Faults of the worker
/// itself (SIGSEGV, ...) still reach it. Throws std::system_error when no
/// thread can be started; the caller's own signals are as before either way.
std::thread StartWorkerThread(std::function<void()> work);

/// The number of cores this process may run on (its CPU affinity where the
/// platform tells it), at least 1.
int UsableCores();

}  // namespace nthroots
