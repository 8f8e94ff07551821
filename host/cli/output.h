// Where a command's results go: text for people, or with --json JSON documents, on
// stdout. A command that fails throws CommandError; main prints it as one line on stderr
// (and as an error document with --json) and exits with its code.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "cli/command_line.h"

namespace host::cli {

// A request the command refuses or cannot carry out: what and why, in one line.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message, int exitCode = kExitFailure)
      : std::runtime_error(message), FExitCode(exitCode) {}
  // A failure at a place of a file (a script's line, a form file's): the message names it,
  // and the error document carries it as keys too. line 0: the file as a whole.
  CommandError(const std::string& message, std::string file, int line)
      : std::runtime_error(message), FExitCode(kExitFailure), FFile(std::move(file)), FLine(line) {}
  int ExitCode() const noexcept { return FExitCode; }
  const std::string& File() const noexcept { return FFile; }
  int Line() const noexcept { return FLine; }

 private:
  int FExitCode;
  std::string FFile;
  int FLine = 0;
};

// An output stream onto a file descriptor that remembers why its first write failed, so
// a full disk or a closed pipe can be told apart and reported.
class DescriptorBuf : public std::streambuf {
 public:
  explicit DescriptorBuf(int fd) : FFd(fd) { setp(FBuffer, FBuffer + sizeof FBuffer); }
  ~DescriptorBuf() override { sync(); }
  // The errno of the first failed write; 0 while none failed.
  int Error() const noexcept { return FError; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();
  int FFd;
  int FError = 0;
  char FBuffer[8192];
};

class Output {
 public:
  Output(bool json, std::ostream& out) : FJson(json), FOut(out) {}
  bool Json() const noexcept { return FJson; }
  // The stream text goes to.
  std::ostream& Text() noexcept { return FOut; }
  // One whole document, indented for reading; on one line once the command prints one
  // document per step (JSON Lines), its error document included.
  void Document(const nlohmann::ordered_json& doc) {
    if (FLines)
      Line(doc);
    else
      FOut << doc.dump(2) << '\n';
  }
  // One document on one line, for commands that print one per step (JSON Lines). Text that
  // is not UTF-8 (a form file's single-byte code page) is replaced, not a failure.
  void Line(const nlohmann::ordered_json& doc) {
    FOut << doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
  void PrintLines() noexcept { FLines = true; }

 private:
  bool FJson;
  std::ostream& FOut;
  bool FLines = false;
};

}  // namespace host::cli
