// The prompt's line editor: a line at a time from the terminal with editing, history and
// Tab completion, where Ctrl+C clears a line being typed, as shells do, and on an empty
// line is told to the caller. Built on libedit's own interface; SIGINT is caught for the
// editor's lifetime and reaches the editor as a key through a pipe it waits on beside the
// terminal, so a Ctrl+C pressed at any moment (while a gesture runs, or before the editor
// waits for a key) is seen at once by the next read.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::cli {

class LineEditor {
 public:
  // The words that can stand where the word under the cursor starts, given the line
  // before that word and what is typed of it; Tab offers those that begin with what is
  // typed, in any letter case, and puts the word as offered in its place. A word ending in
  // a dot or a slash leads on (Font. to Font.Size, a folder to its files): no blank
  // follows it.
  using Completer =
      std::function<std::vector<std::string>(const std::string& before, const std::string& word)>;

  explicit LineEditor(Completer complete);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  enum class Got {
    Line,       // a line, in line
    End,        // the end of input: Ctrl+D on an empty line, or the terminal closed
    Interrupt,  // Ctrl+C on an empty line
    Silence,    // nothing came within the time given
  };
  // One line after showing prompt. A Ctrl+C while a line holds text drops the text and
  // reads on. within: how long to wait for the first key; none: as long as it takes.
  Got Read(const std::string& prompt, std::string& line,
           std::optional<std::chrono::milliseconds> within = std::nullopt);
  // A line the history keeps (Up and Down bring it back).
  void Remember(const std::string& line);

  struct State;  // what the editor's key handlers share with it

 private:
  State* FState;
};

}  // namespace host::cli
