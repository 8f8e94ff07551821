// Runs the idehost program of this build as people do, capturing its output streams and
// exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

struct CommandRun {
  int Status;
  std::string Out;
  std::string Err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command line: its exit status (-1 when it did not exit) and its output.
inline CommandRun Shell(const std::string& cmd) {
  CommandRun r{};
  FILE* pipe = popen(cmd.c_str(), "r");
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.Out.append(buf, n);
  const int raw = pclose(pipe);
  r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Runs `idehost ARGS...`; each argument is passed as one word.
inline CommandRun Idehost(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  static int serial = 0;
  const fs::path err = fs::temp_directory_path() / ("idehost-err-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(++serial));
  std::string cmd = ShellQuote((fs::path(IDE_BIN_DIR) / "idehost").string());
  for (const auto& a : args) cmd.append(" ").append(ShellQuote(a));
  cmd.append(" 2>").append(ShellQuote(err.string()));
  CommandRun r = Shell(cmd);
  std::ifstream in(err);
  r.Err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err);
  return r;
}

}  // namespace test_support
