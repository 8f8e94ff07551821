#include "cli/line_editor.h"

#include <fcntl.h>
#include <histedit.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cwchar>

namespace host::cli {

namespace {

// The pipe SIGINT writes a byte into, which the editor's key reader waits on beside the
// terminal. One editor at a time holds it.
int gInterruptPipe[2] = {-1, -1};

void OnInterrupt(int) {
  const int saved = errno;
  const char key = '\x03';
  if (gInterruptPipe[1] < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(gInterruptPipe[1], &key, 1);
  errno = saved;
}

}  // namespace

struct LineEditor::State {
  EditLine* El = nullptr;
  History* Hist = nullptr;
  Completer Complete;
  std::string Prompt;
  std::optional<std::chrono::milliseconds> Within;
  bool Waiting = false;      // no key has come since the read began
  bool TimedOut = false;     // Within passed with no key
  bool Interrupted = false;  // Ctrl+C on an empty line ended the read
  bool Cleared = false;      // Ctrl+C dropped the text typed
  std::mbstate_t Shift{};    // a character's bytes read so far
  struct sigaction WasInterrupt {};
};

namespace {

LineEditor::State* StateOf(EditLine* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return static_cast<LineEditor::State*>(data);
}

char* PromptOf(EditLine* el) {
  return StateOf(el)->Prompt.data();
}

// The editor's key reader: a character of the terminal's (its bytes decoded in the locale's
// encoding), or Ctrl+C when SIGINT wrote into the pipe. 0: the input ended, or Within
// passed without a key.
int ReadKey(EditLine* el, wchar_t* key) {
  LineEditor::State* s = StateOf(el);
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gInterruptPipe[0], POLLIN, 0}};
    const int timeout = s->Waiting && s->Within ? static_cast<int>(s->Within->count()) : -1;
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;  // the pipe says whether it was Ctrl+C
    if (ready < 0) return 0;
    if (ready == 0) {
      s->TimedOut = true;
      return 0;
    }
    const bool first = s->Waiting;
    s->Waiting = false;
    if (fds[1].revents & POLLIN) {
      char drained[64];
      [[maybe_unused]] const ssize_t n = ::read(gInterruptPipe[0], drained, sizeof drained);
      *key = L'\x03';
      return 1;
    }
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return 0;  // end of input, or the terminal went away (EIO)
    wchar_t c = 0;
    const std::size_t used = std::mbrtowc(&c, &byte, 1, &s->Shift);
    if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of the character follow
    if (used == static_cast<std::size_t>(-1)) {
      s->Shift = {};  // not a character of the encoding: dropped
      continue;
    }
    // A Ctrl+D typed ahead, while a gesture ran and the terminal was its line discipline's,
    // arrives as the NUL its end of file leaves behind.
    *key = c == L'\0' && first ? L'\x04' : c;
    return 1;
  }
}

// Ctrl+C: with text typed the line is dropped and a fresh prompt comes, as shells do; on
// an empty line the read ends for the caller to say what it means.
unsigned char OnCtrlC(EditLine* el, int) {
  LineEditor::State* s = StateOf(el);
  const LineInfo* line = el_line(el);
  (line->lastchar != line->buffer ? s->Cleared : s->Interrupted) = true;
  std::fputs("^C\n", stdout);
  std::fflush(stdout);
  return CC_NEWLINE;
}

// Whether word begins with typed, letters compared in either case.
bool BeginsWith(const std::string& word, const std::string& typed) {
  if (word.size() < typed.size()) return false;
  for (std::size_t i = 0; i < typed.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(typed[i])))
      return false;
  return true;
}

// The characters text holds in the locale's encoding (the editor counts characters).
int CharactersOf(const std::string& text) {
  std::mbstate_t shift{};
  int count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const std::size_t n = std::mbrlen(text.data() + at, text.size() - at, &shift);
    if (n == 0 || n > text.size() - at) {
      shift = {};
      ++at;  // a byte that is no character of the encoding counts as one
    } else {
      at += n;
    }
  }
  return count;
}

// The word typed before the cursor replaced by with (which the editor shows as typed, in
// the letter case of the word offered).
void Replace(EditLine* el, const std::string& typed, const std::string& with) {
  if (with.compare(0, typed.size(), typed) == 0) {
    el_insertstr(el, with.c_str() + typed.size());
    return;
  }
  el_deletestr(el, CharactersOf(typed));
  el_insertstr(el, with.c_str());
}

// Tab: the one word that fits is completed (with a blank after it, unless it leads on: a
// path that goes on after a dot or a slash),
// several complete as far as they agree, and when they agree no further they are listed.
unsigned char OnTab(EditLine* el, int) {
  LineEditor::State* s = StateOf(el);
  const LineInfo* line = el_line(el);
  const std::string before(line->buffer, line->cursor);
  const std::size_t blank = before.find_last_of(" \t");
  const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
  const std::string typed = before.substr(start);
  std::vector<std::string> fits;
  for (std::string& word : s->Complete(before.substr(0, start), typed))
    if (BeginsWith(word, typed) && std::find(fits.begin(), fits.end(), word) == fits.end())
      fits.push_back(std::move(word));
  if (fits.empty()) return CC_REFRESH_BEEP;
  if (fits.size() == 1) {
    const std::string& word = fits.front();
    Replace(el, typed, word.back() == '.' || word.back() == '/' ? word : word + " ");
    return CC_REFRESH;
  }
  std::size_t common = fits.front().size();
  for (const std::string& w : fits) {
    std::size_t i = typed.size();
    while (i < common && i < w.size() &&
           std::tolower(static_cast<unsigned char>(w[i])) ==
               std::tolower(static_cast<unsigned char>(fits.front()[i])))
      ++i;
    common = i;
  }
  // Not in the middle of a character's bytes.
  while (common > typed.size() && (static_cast<unsigned char>(fits.front()[common]) & 0xC0) == 0x80)
    --common;
  if (common > typed.size()) {
    Replace(el, typed, fits.front().substr(0, common));
    return CC_REFRESH;
  }
  std::string list = "\n";
  for (const std::string& w : fits) list += w + "  ";
  list += "\n";
  std::fputs(list.c_str(), stdout);
  return CC_REDISPLAY;
}

}  // namespace

LineEditor::LineEditor(Completer complete) : FState(new State) {
  FState->Complete = std::move(complete);
  if (::pipe2(gInterruptPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    gInterruptPipe[0] = gInterruptPipe[1] = -1;  // Ctrl+C still works as a key
  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;
  ::sigaction(SIGINT, &interrupt, &FState->WasInterrupt);

  FState->Hist = history_init();
  HistEvent event;
  history(FState->Hist, &event, H_SETSIZE, 500);
  FState->El = el_init("idehost", stdin, stdout, stderr);
  EditLine* el = FState->El;
  el_set(el, EL_CLIENTDATA, FState);
  el_set(el, EL_EDITOR, "emacs");
  el_set(el, EL_PROMPT, PromptOf);
  el_set(el, EL_HIST, history, FState->Hist);
  el_set(el, EL_GETCFN, ReadKey);
  // The wide calls keep the names given (the narrow ones copy them and never free them).
  el_wset(el, EL_ADDFN, L"idehost-complete", L"complete the word under the cursor", OnTab);
  el_wset(el, EL_BIND, L"^I", L"idehost-complete", nullptr);
  el_wset(el, EL_ADDFN, L"idehost-interrupt", L"clear the line, or tell Ctrl+C", OnCtrlC);
  el_wset(el, EL_BIND, L"^C", L"idehost-interrupt", nullptr);
}

LineEditor::~LineEditor() {
  el_end(FState->El);
  history_end(FState->Hist);
  ::sigaction(SIGINT, &FState->WasInterrupt, nullptr);
  for (int& fd : gInterruptPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  delete FState;
}

LineEditor::Got LineEditor::Read(const std::string& prompt, std::string& line,
                                 std::optional<std::chrono::milliseconds> within) {
  State& s = *FState;
  s.Prompt = prompt;
  s.Within = within;
  s.Waiting = true;
  s.TimedOut = false;
  for (;;) {
    s.Interrupted = s.Cleared = false;
    // The editor takes the terminal before it shows the prompt, so that a key pressed the
    // moment the prompt shows reaches it, not the terminal's line discipline.
    el_set(s.El, EL_PREP_TERM, 1);
    int count = 0;
    const char* text = el_gets(s.El, &count);
    if (s.Cleared) continue;  // a fresh prompt for a fresh line
    if (s.Interrupted) return Got::Interrupt;
    if (s.TimedOut) return Got::Silence;
    if (!text || count <= 0) return Got::End;
    line.assign(text, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return Got::Line;
  }
}

void LineEditor::Remember(const std::string& line) {
  HistEvent event;
  history(FState->Hist, &event, H_ENTER, line.c_str());
}

}  // namespace host::cli
