// The listing's worker threads: the cores to run them on, and (on POSIX)
// threads that leave every asynchronous signal to the program's own threads
// but still take their own faults, into the process's handler.

#include "console/worker_threads.h"

#include <gtest/gtest.h>

#include <cstring>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "support/child_process.h"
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
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    EXPECT_EQ(sigismember(&in_worker, signal_number), 0) << strsignal(signal_number);
  }
  const sigset_t after = BlockedNow();
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number)) << signal_number;
  }
}

// Real faults of a worker, each in a child process whose handler says that it
// ran, and on the worker: with its signal held back, a fault ends the
// process without any handler, and so without the terminal's restore.
constexpr int kHandled = 100;
pthread_t g_main_thread;

void OnFault(int signal_number) { _exit(pthread_equal(pthread_self(), g_main_thread) ? 1 : kHandled + signal_number); }

void WriteToAProtectedPage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}
void Abort() { std::abort(); }
void RaiseSigfpe() { raise(SIGFPE); }
#if defined(__x86_64__) || defined(__i386__)
void IllegalInstruction() { __builtin_trap(); }  // ud2: SIGILL
#endif

TEST(WorkerThreads, TheirOwnFaultsReachTheProcesssHandlerOnTheWorker) {
  struct Fault {
    int signal;
    void (*cause)();
  } const faults[] = {
      {SIGSEGV, WriteToAProtectedPage},
      {SIGABRT, Abort},
      {SIGFPE, RaiseSigfpe},
#if defined(__x86_64__) || defined(__i386__)
      {SIGILL, IllegalInstruction},
#endif
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(strsignal(fault.signal));
    testing::ChildOptions options;
    options.input = testing::ChildStream::Null();
    options.output = testing::ChildStream::Null();
    options.errors = testing::ChildStream::Null();
    options.body = [&fault] {
      g_main_thread = pthread_self();
      struct sigaction action {};
      action.sa_handler = OnFault;
      sigemptyset(&action.sa_mask);
      sigaction(fault.signal, &action, nullptr);
      StartWorkerThread(fault.cause).join();
      return 0;
    };
    testing::ChildProcess child;
    ASSERT_TRUE(child.Start(options)) << child.Error();
    EXPECT_EQ(child.Wait(30000), testing::ExitStatus::Code(kHandled + fault.signal));
  }
}

#endif

}  // namespace
}  // namespace nthroots
