#pragma once

// The worker processes of the stress programs: each forces its kernel paths
// in a process of its own. Worker w runs
//   runWorker(seed * 1000000007 + w, its share of the cases, workers, counts)
// and hands its counts back through a pipe; the parent adds them up with
// add(all, counts). Counts must be trivially copyable (it crosses the pipe).
// False when a worker failed or its counts did not arrive.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

template <class Counts, class RunWorker, class Add>
bool runInWorkerProcesses(std::uint64_t cases, int workers, std::uint64_t seed, RunWorker runWorker,
                          Add add, Counts& all) {
  static_assert(std::is_trivially_copyable<Counts>::value, "counts cross a pipe");
  std::fflush(stdout);
  std::vector<int> pipes;
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Counts counts;
      const std::uint64_t share =
          cases / workers + (static_cast<std::uint64_t>(w) < cases % workers ? 1 : 0);
      runWorker(seed * 1000000007ull + static_cast<std::uint64_t>(w), share,
                static_cast<std::uint64_t>(workers), counts);
      std::fflush(stdout);
      if (write(fds[1], &counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) _exit(3);
      _exit(0);
    }
    close(fds[1]);
    pipes.push_back(fds[0]);
    children.push_back(pid);
  }
  bool ok = true;
  for (int w = 0; w < workers; ++w) {
    Counts counts;
    if (read(pipes[w], &counts, sizeof counts) != static_cast<ssize_t>(sizeof counts)) ok = false;
    close(pipes[w]);
    int status = 0;
    waitpid(children[w], &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    add(all, counts);
  }
  return ok;
}
