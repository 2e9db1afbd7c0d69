// The listing's worker threads: the cores to run them on, and (on POSIX)
// threads that leave every asynchronous signal to the program's own threads
// but still take their own faults.

#include "console/worker_threads.h"

#include <gtest/gtest.h>

#include <cstring>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

namespace nthroots {
namespace {

TEST(WorkerThreads, UsableCoresIsAtLeastOne) { EXPECT_GE(UsableCores(), 1); }

#if !defined(_WIN32)
sigset_t BlockedNow() {
  sigset_t blocked;
  sigemptyset(&blocked);
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  return blocked;
}

TEST(WorkerThreads, TakeNoAsynchronousSignalButTheirOwnFaultsAndLeaveTheStarterAsItWas) {
  const sigset_t before = BlockedNow();
  sigset_t in_worker;
  sigemptyset(&in_worker);
  StartWorkerThread([&in_worker] { in_worker = BlockedNow(); }).join();
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1, SIGTSTP, SIGCONT,
                            SIGWINCH, SIGTTOU, SIGRTMIN}) {
    EXPECT_EQ(sigismember(&in_worker, signal_number), 1) << strsignal(signal_number);
  }
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    EXPECT_EQ(sigismember(&in_worker, signal_number), 0) << strsignal(signal_number);
  }
  const sigset_t after = BlockedNow();
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number)) << signal_number;
  }
}
#endif

}  // namespace
}  // namespace nthroots
