// The listing's workers side by side: n roots of 8 (standard form, 3
// digits) listed through the console into a sink, each thread count in a
// child process of its own, taken in turns `rounds` times. Reports the best
// wall time of each, its speed against one thread, the CPU time the
// process used (and that over the wall time: how many cores were busy),
// its context switches, the workers that ran, the runs the writer took
// over from a stalled worker and the peak memory. Run it
// beside a program that keeps every core busy to see the workers on a
// loaded machine.
//
//   listing_workers_run [n] [thread counts] [sink] [rounds]
//     thread counts: a comma list (default 1,2,4,8); 1 is one thread alone
//     sink: null or pipe (default null)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "complex/roots.h"
#include "console/console.h"
#include "console/platform/standard_output.h"
#include "dialogue/root_listing.h"
#include "text/locale_separators.h"

namespace {

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;
  long voluntary_switches = 0;
  long involuntary_switches = 0;
  long peak_kib = 0;
  int workers = 0;
  int taken_over = 0;
};

// In the child: the listing to standard output; the workers that ran go
// to the parent through `report`.
[[noreturn]] void List(std::int32_t n, int threads, int report) {
  nthroots::SetLocaleSeparators({'.', ','});
  const nthroots::TComplexRoots roots = nthroots::ComputeRoots(nthroots::TComplex{nthroots::FormNames[3], 8, 0}, n, nthroots::FormNames[0]);
  nthroots::ListingOptions options;
  options.threads = threads;
  int workers[2] = {0, 0};
  options.workers_started = &workers[0];
  options.runs_taken_over = &workers[1];
  {
    nthroots::StandardOutput out;
    nthroots::Console console(out);
    nthroots::ListRoots(console, roots, 3, options);
    console.Flush();
  }
  if (write(report, workers, sizeof workers) != sizeof workers) _exit(1);
  _exit(0);
}

Run Measure(std::int32_t n, int threads, bool to_pipe) {
  int out[2] = {-1, -1}, report[2];
  if ((to_pipe && pipe(out) != 0) || pipe(report) != 0) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = to_pipe ? out[1] : open("/dev/null", O_WRONLY);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    if (to_pipe) close(out[0]);
    close(report[0]);
    List(n, threads, report[1]);
  }
  close(report[1]);
  Run run;
  if (to_pipe) {
    close(out[1]);
    std::vector<char> buffer(64 * 1024);
    while (read(out[0], buffer.data(), buffer.size()) > 0) {
    }
    close(out[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int reported[2] = {0, 0};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || read(report[0], reported, sizeof reported) != sizeof reported) {
    std::fprintf(stderr, "the listing with %d threads failed (status %d)\n", threads, status);
    std::exit(1);
  }
  close(report[0]);
  run.workers = reported[0];
  run.taken_over = reported[1];
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.voluntary_switches = usage.ru_nvcsw;
  run.involuntary_switches = usage.ru_nivcsw;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

std::vector<int> Counts(const std::string& list) {
  std::vector<int> counts;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    counts.push_back(std::atoi(list.substr(at, comma - at).c_str()));
    at = comma + 1;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const auto n = static_cast<std::int32_t>(argc > 1 ? std::atol(argv[1]) : 10000000);
  const std::vector<int> counts = Counts(argc > 2 ? argv[2] : "1,2,4,8");
  const bool to_pipe = argc > 3 && std::string(argv[3]) == "pipe";
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  std::vector<Run> best(counts.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      const Run run = Measure(n, counts[i], to_pipe);
      if (round == 0 || run.seconds < best[i].seconds) best[i] = run;
    }
  }
  std::printf("n = %d roots of 8, standard form, 3 digits, to %s; best of %d rounds\n", n,
              to_pipe ? "a pipe" : "/dev/null", rounds);
  std::printf("%8s %8s %9s %9s %9s %9s %11s %11s %11s %9s\n", "threads", "workers", "seconds", "speed", "cpu s",
              "busy", "voluntary", "involuntary", "taken over", "peak MiB");
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const Run& r = best[i];
    std::printf("%8d %8d %9.3f %9.2f %9.3f %9.2f %11ld %11ld %11d %9.1f\n", counts[i], r.workers, r.seconds,
                best[0].seconds / r.seconds, r.cpu_seconds, r.cpu_seconds / r.seconds, r.voluntary_switches,
                r.involuntary_switches, r.taken_over, static_cast<double>(r.peak_kib) / 1024.0);
  }
  return 0;
}
