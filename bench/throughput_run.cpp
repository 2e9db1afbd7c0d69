// Whole-program throughput: nthroots fed through a pipe lists n roots of 8
// into /dev/null (or a pipe), beside the printf baseline doing the same.
// Reports roots per second, the wall-time ratio and the peak memory.
//
//   throughput_run <nthroots> <printf_roots> [n] [null|pipe]

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  long long bytes = 0;
};

// Starts argv with input on its stdin and its stdout to /dev/null or a pipe
// that is drained here; waits for it.
Run Measure(const std::vector<std::string>& argv, const std::string& input, bool to_pipe) {
  int in[2], out[2] = {-1, -1};
  if (pipe(in) != 0 || (to_pipe && pipe(out) != 0)) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    if (to_pipe) {
      dup2(out[1], 1);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    close(in[0]);
    close(in[1]);
    if (to_pipe) {
      close(out[0]);
      close(out[1]);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::exit(2);
  close(in[1]);
  Run run;
  if (to_pipe) {
    close(out[1]);
    std::vector<char> buffer(1 << 16);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <nthroots> <printf_roots> [n] [null|pipe]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1], baseline = argv[2];
  const std::string n = argc > 3 ? argv[3] : "10000000";
  const bool to_pipe = argc > 4 && std::string(argv[4]) == "pipe";
  const double roots = std::strtod(n.c_str(), nullptr);

  std::printf("n = %s roots of 8, 3 digits, output to %s\n", n.c_str(), to_pipe ? "a pipe" : "/dev/null");
  std::printf("%-10s %-10s %10s %14s %10s %10s\n", "form", "program", "seconds", "roots/s", "ns/root", "peak MiB");
  for (const std::string form : {"standard", "polar"}) {
    // Cartesian entry, the display form, 3 digits, n, a = 8, b = 0; the
    // input then ends, which ends the program.
    const std::string input = std::string("1\n") + (form == "polar" ? "2" : "0") + "\n3\n" + n + "\n8\n0\n";
    const Run ours = Measure({program}, input, to_pipe);
    const Run base = Measure({baseline, n, form}, "", to_pipe);
    for (const auto& [name, run] : {std::pair{"nthroots", ours}, std::pair{"printf", base}}) {
      std::printf("%-10s %-10s %10.3f %14.0f %10.1f %10.1f\n", form.c_str(), name, run.seconds, roots / run.seconds,
                  run.seconds * 1e9 / roots, run.peak_kib / 1024.0);
    }
    std::printf("%-10s wall-time ratio nthroots / printf = %.2f\n", form.c_str(), ours.seconds / base.seconds);
  }
  return 0;
}
