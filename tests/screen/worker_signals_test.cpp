// The listing's worker threads never act on a signal sent from outside, the
// fault signals included: sent to the process or to a worker itself during
// a long listing, each ends the program from its own thread, which stops
// writing, gives the terminal back and ends with the signal's status.

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

// The listing's workers among the threads of a process, by their name.
std::vector<pid_t> Workers(pid_t pid) {
  std::vector<pid_t> threads;
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return threads;
  while (const dirent* entry = readdir(dir)) {
    const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
    std::ifstream comm(path + "/" + entry->d_name + "/comm");
    std::string name;
    if (tid > 0 && std::getline(comm, name) && name == "nthroots worker") threads.push_back(tid);
  }
  closedir(dir);
  return threads;
}

// Nothing after the last show-cursor sequence, the end of the restore, but
// the rest of a line: a listing still written after it would show here.
std::string AfterTheRestore(const std::string& output) {
  const std::size_t end = output.rfind("\x1b[?25h");
  return end == std::string::npos ? output : output.substr(end);
}

TEST(WorkerSignals, FaultSignalsSentFromOutsideEndTheListingFromItsOwnThread) {
  constexpr int kRounds = 4;
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    for (int round = 0; round < kRounds; ++round) {
      // Odd rounds: to one of the workers; even rounds: to the process.
      const bool to_a_worker = round % 2 == 1;
      SCOPED_TRACE(std::string(strsignal(signal_number)) + (to_a_worker ? " to a worker" : " to the process") +
                   ", round " + std::to_string(round));
      PtyScreen pty;
      ASSERT_TRUE(pty.Start()) << pty.Error();
      ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "2147483647", "8", "0"}));
      ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find("Root 3000: ") != std::string::npos; }))
          << pty.Dump();
      if (to_a_worker) {
        const std::vector<pid_t> workers = Workers(pty.Pid());
        ASSERT_FALSE(workers.empty()) << "no worker thread to send to";
        const pid_t worker = workers[static_cast<std::size_t>(round / 2) % workers.size()];
        syscall(SYS_tgkill, pty.Pid(), worker, signal_number);
      } else {
        pty.Kill(signal_number);
      }
      ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
      EXPECT_EQ(pty.Status(), ExitStatus::Signal(signal_number));
      EXPECT_TRUE(TerminalGivenBack(pty));
      const std::string tail = AfterTheRestore(pty.Output());
      EXPECT_EQ(tail.find("Root "), std::string::npos) << "written after the terminal was given back: " << tail;
    }
  }
}

}  // namespace
}  // namespace nthroots::screen
