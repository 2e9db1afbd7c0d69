// Whole-program throughput: nthroots lists n roots of 8 (`nthroots -r FORM
// -d 3 N 8 0`) into a sink, on one core and on all the cores this process
// may run on, beside two printf baselines: the plain loop (printf("%.3f"),
// not the program's bytes) and the loop that prints the very same bytes as
// the program (printf_same_roots; checked here, byte for byte); to a pipe
// also beside a plain writer that sends those bytes in 64 KiB blocks (into the
// pipe as it comes, and widened to 1 MiB as the program widens it). With a
// reference build (an earlier nthroots) its runs are taken in the same turns.
// Reports time per root, the ratios against both loops and the peak memory.
// All runs of one call are side by side, taken in turns `rounds` times, and
// the best time of each is reported, so the ratios hold on a busy machine.
//
//   throughput_run <nthroots> <printf_roots> [n] [sinks] [forms] [rounds]
//                  [printf_same_roots] [reference nthroots]
//     sinks: a comma list of null, pipe, file (default null)
//     forms: a comma list of standard, polar (default standard,polar)
//     rounds: how often each run is repeated (default 3)
//     printf_same_roots: default the one beside printf_roots

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Sink { kNull, kPipe, kFile };

const char* SinkName(Sink sink) { return sink == Sink::kNull ? "/dev/null" : sink == Sink::kPipe ? "pipe" : "file"; }

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  long long bytes = 0;
};

constexpr std::size_t kBlock = 64 * 1024;

// The cores this process may run on.
int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set);
}

// In the child: only the core it was started on (the scheduler's choice,
// likely a free one).
void KeepOneCore() {
  const int cpu = sched_getcpu();
  if (cpu < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(cpu), &one);
  sched_setaffinity(0, sizeof one, &one);
}

// Starts argv (with one core when asked) with `input` on its stdin and its
// stdout to the sink; a pipe is drained here with 64 KiB reads. With
// `block_source`, the child is not argv but a plain writer of that file's
// bytes to its stdout in 64 KiB blocks, straight from memory: the clock
// starts once it has the whole file mapped and read in.
Run Measure(const std::vector<std::string>& argv, const std::string& input, Sink sink, bool one_core,
            const std::string& file, const std::string& block_source = "", bool widen_pipe = false) {
  int in[2], out[2] = {-1, -1}, ready[2] = {-1, -1};
  if (pipe(in) != 0 || (sink == Sink::kPipe && pipe(out) != 0) || pipe(ready) != 0) std::exit(2);
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (one_core) KeepOneCore();
    dup2(in[0], 0);
    if (sink == Sink::kPipe) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
    } else {
      const int fd = sink == Sink::kNull ? open("/dev/null", O_WRONLY) : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    }
    close(in[0]);
    close(in[1]);
    close(ready[0]);
    if (!block_source.empty()) {
      const int fd = open(block_source.c_str(), O_RDONLY);
      struct stat st {};
      if (fd < 0 || fstat(fd, &st) != 0) _exit(126);
      const auto size = static_cast<std::size_t>(st.st_size);
      void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (map == MAP_FAILED) _exit(126);
      // As the program widens a pipe on its standard output.
      if (widen_pipe) fcntl(1, F_SETPIPE_SZ, 1 << 20);
      const char* bytes = static_cast<const char*>(map);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (std::size_t at = 0; at < size;) {
        const std::size_t chunk = size - at < kBlock ? size - at : kBlock;
        const ssize_t n = write(1, bytes + at, chunk);
        if (n <= 0) _exit(1);
        at += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
    close(ready[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(ready[1]);
  if (!block_source.empty()) {
    char r;
    if (read(ready[0], &r, 1) != 1) std::exit(2);
    start = std::chrono::steady_clock::now();
  }
  close(ready[0]);
  close(in[0]);
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::exit(2);
  close(in[1]);
  Run run;
  if (sink == Sink::kPipe) {
    close(out[1]);
    std::vector<char> buffer(kBlock);
    ssize_t got;
    while ((got = read(out[0], buffer.data(), buffer.size())) > 0) run.bytes += got;
    close(out[0]);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return run;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::istreambuf_iterator<char> ia(fa), ib(fb), end;
  for (; ia != end && ib != end; ++ia, ++ib) {
    if (*ia != *ib) return false;
  }
  return ia == end && ib == end;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = list.find(',', at);
    items.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return items;
    at = comma + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <nthroots> <printf_roots> [n] [null,pipe,file] [standard,polar] [rounds] "
                 "[printf_same_roots] [reference nthroots]\n",
                 argv[0]);
    return 2;
  }
  const std::string program = argv[1], baseline = argv[2];
  const std::string baseline_dir = baseline.find('/') == std::string::npos ? "." : baseline.substr(0, baseline.rfind('/'));
  const std::string same_bytes = argc > 7 ? argv[7] : baseline_dir + "/printf_same_roots";
  const std::string reference = argc > 8 ? argv[8] : "";
  const std::string n = argc > 3 ? argv[3] : "10000000";
  std::vector<Sink> sinks;
  for (const std::string& name : Split(argc > 4 ? argv[4] : "null")) {
    if (name == "null") {
      sinks.push_back(Sink::kNull);
    } else if (name == "pipe") {
      sinks.push_back(Sink::kPipe);
    } else if (name == "file") {
      sinks.push_back(Sink::kFile);
    } else {
      std::fprintf(stderr, "unknown sink %s\n", name.c_str());
      return 2;
    }
  }
  const std::vector<std::string> forms = Split(argc > 5 ? argv[5] : "standard,polar");
  const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
  const double roots = std::strtod(n.c_str(), nullptr);
  const int cores = Cores();
  const std::string file = "/tmp/throughput_run." + std::to_string(getpid());
  const std::string same_file = file + ".same";

  std::printf("n = %s roots of 8, 3 digits; this process may run on %d cores; best of %d rounds\n", n.c_str(), cores,
              rounds);
  std::printf("%-9s %-9s %-26s %8s %9s %9s %9s %9s %10s\n", "form", "sink", "program", "threads", "seconds",
              "ns/root", "/ printf", "/ same", "peak MiB");
  for (const std::string& form : forms) {
    // The one-shot listing: display form, 3 digits, n roots of 8.
    const std::vector<std::string> args = {program, "-r", form, "-d", "3", "--", n, "8", "0"};
    std::vector<std::string> reference_args = args;
    reference_args[0] = reference;
    // The same-bytes loop must print the program's bytes exactly.
    Measure(args, "", Sink::kFile, false, file);
    Measure({same_bytes, n, form}, "", Sink::kFile, false, same_file);
    std::printf("%-9s same-bytes printf loop prints the program's bytes: %s\n", form.c_str(),
                SameBytes(file, same_file) ? "yes" : "NO");
    for (Sink sink : sinks) {
      struct Row {
        std::string name;
        int threads;
        std::vector<std::string> argv;
        bool one_core;
        Run run;
      };
      std::vector<Row> rows = {
          {"printf loop (%.3f)", 1, {baseline, n, form}, false, {}},
          {"printf loop, same bytes", 1, {same_bytes, n, form}, false, {}},
          {"nthroots, one core", 1, args, true, {}},
          {"nthroots, all cores", cores, args, false, {}},
      };
      if (!reference.empty()) {
        rows.push_back({"reference, one core", 1, reference_args, true, {}});
        rows.push_back({"reference, all cores", cores, reference_args, false, {}});
      }
      const std::size_t writer_row = rows.size();
      // The same bytes, kept in the file, sent by a plain 64 KiB block writer,
      // into the pipe as it comes and widened to 1 MiB as the program does.
      if (sink == Sink::kPipe) {
        rows.push_back({"64 KiB block writer", 1, {"block writer"}, true, {}});
        rows.push_back({"block writer, 1 MiB pipe", 1, {"block writer"}, true, {}});
      }
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const Run run = i >= writer_row ? Measure(rows[i].argv, "", sink, true, "", file, i > writer_row)
                                          : Measure(rows[i].argv, "", sink, rows[i].one_core, same_file);
          if (round == 0 || run.seconds < rows[i].run.seconds) rows[i].run = run;
        }
      }
      const double printf_seconds = rows[0].run.seconds;
      const double same_seconds = rows[1].run.seconds;
      for (const Row& row : rows) {
        std::printf("%-9s %-9s %-26s %8d %9.3f %9.1f %9.2f %9.2f %10.1f\n", form.c_str(), SinkName(sink),
                    row.name.c_str(), row.threads, row.run.seconds, row.run.seconds * 1e9 / static_cast<double>(roots),
                    row.run.seconds / printf_seconds, row.run.seconds / same_seconds,
                    static_cast<double>(row.run.peak_kib) / 1024.0);
      }
      if (sink == Sink::kPipe) {
        for (std::size_t w = writer_row; w < rows.size(); ++w) {
          for (std::size_t i = 2; i < writer_row; ++i) {
            std::printf("%-9s %-9s share of the bandwidth of the %s, %s: %.0f %%\n", form.c_str(), SinkName(sink),
                        rows[w].name.c_str(), rows[i].name.c_str(), 100.0 * rows[w].run.seconds / rows[i].run.seconds);
          }
        }
      }
    }
  }
  unlink(file.c_str());
  unlink(same_file.c_str());
  return 0;
}
