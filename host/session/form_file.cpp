#include "session/form_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <regex>
#include <utility>

#include "rtl/sysutils.h"
#include "vcl/streaming.h"

namespace host::session {

namespace fs = std::filesystem;

namespace {

bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

std::optional<std::string> ReadFileBytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The size is a hint: the file is read to its end, whatever it holds by then.
  const std::size_t hint =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  std::string bytes(hint + 1, '\0');  // one more, so the end is seen by the first read
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

FormHeader ReadFormHeader(std::string_view text, const std::string& file) {
  std::size_t pos = 0;
  if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
  auto blanks = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  };
  auto ident = [&] {
    blanks();
    const std::size_t start = pos;
    while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
    return std::string(text.substr(start, pos - start));
  };
  FormHeader h;
  h.Keyword = ident();
  if (!SameText(h.Keyword, "object") && !SameText(h.Keyword, "inherited") &&
      !SameText(h.Keyword, "inline"))
    throw EReadError(file + ":1: 'object' expected at the start of the form file");
  h.Name = ident();
  blanks();
  if (pos >= text.size() || text[pos] != ':')
    throw EReadError(file + ":1: ':' and the form's class expected after " + h.Name);
  ++pos;
  h.ClassName = ident();
  if (h.Name.empty() || h.ClassName.empty())
    throw EReadError(file + ":1: the form's name and class expected");
  return h;
}

std::string AncestorInUnit(const fs::path& formFile, const std::string& className) {
  // `TForm1 = class(TAncestor)`, `class TForm1 : public TAncestor`; letter case ignored.
  const std::regex pascal("\\b" + className + "\\s*=\\s*class\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)",
                          std::regex::icase);
  const std::regex builder("\\bclass\\s+(?:PACKAGE\\s+)?" + className +
                               "\\s*:\\s*(?:public\\s+)?([A-Za-z_][A-Za-z0-9_]*)",
                           std::regex::icase);
  for (const auto& [ext, re] :
       {std::pair{".pas", &pascal}, std::pair{".h", &builder}, std::pair{".hpp", &builder}}) {
    fs::path unit = formFile;
    unit.replace_extension(ext);
    const std::string text = ReadFileBytes(unit).value_or(std::string());
    std::smatch m;
    if (!text.empty() && std::regex_search(text, m, *re)) return m[1].str();
  }
  return {};
}

// A design session's reading: the top object may name a class other than root's (a form
// of a new class is designed on its ancestor), and what the host does not know is kept.
void ReadFormText(std::string_view text, TComponent* root, const std::string& fileName,
                  TFormDocument& document) {
  TReadOptions options;
  options.KeepUnknown = true;
  options.DesignMethods = true;
  options.FileName = fileName;
  ReadComponentText(text, root, options, document);
}

// The writer gives the file's own class name to the top object and writes what the
// session did not change as it was read.
std::string WriteFormText(TComponent* root, const TFormDocument& document) {
  return WriteComponentText(root, document);
}

void CheckFormTarget(const fs::path& path) {
  struct stat st {};
  // What is not a regular file is refused by the writer itself.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;  // the writer says why it cannot be written
  // The header is on the first line; blank lines or a byte order mark may come before it.
  std::string head(4096, '\0');
  ssize_t n;
  do {
    n = ::read(fd, head.data(), head.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return;
  head.resize(static_cast<std::size_t>(n));
  try {
    ReadFormHeader(head, path.string());
  } catch (const EReadError&) {
    throw SaveError("cannot write " + path.string() +
                    ": it is not a form file, and a form would replace what it holds");
  }
}

void WriteFileAtomically(const fs::path& given, std::string_view bytes) {
  PendingWrite(given, bytes).Commit();
}

PendingWrite::PendingWrite(const fs::path& given, std::string_view bytes) : FGiven(given.string()) {
  auto fail = [&](const std::string& why) -> void {
    throw SaveError("cannot write " + given.string() + ": " + why);
  };
  // A link is written through: the file it names is replaced, the link stays. A link to
  // nothing is not followed to make a file where it points, nor replaced itself.
  std::error_code ec;
  const bool link = fs::is_symlink(given, ec);
  if (link && !fs::exists(given, ec)) fail("it is a symbolic link to a file that does not exist");
  const fs::path path = link ? fs::weakly_canonical(given, ec) : given;
  struct stat st {};
  mode_t mode = 0644;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) fail("it is not a regular file");
    // A file nobody may write is not replaced, not even by one who could.
    if ((st.st_mode & 0222) == 0) fail("the file is read-only");
    if (::access(path.c_str(), W_OK) != 0) fail(std::strerror(errno));
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(std::strerror(errno));
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Built by appending: GCC 12 at -O3 misreads a literal plus a temporary (-Wrestrict).
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".XXXXXX";
  std::string temp = (folder / hidden).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(std::strerror(errno));
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    fail(std::strerror(err));
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    fail(std::strerror(err));
  }
  FPath = path;
  FFolder = folder;
  FTemp = std::move(temp);
}

PendingWrite::PendingWrite(PendingWrite&& other) noexcept
    : FGiven(std::move(other.FGiven)),
      FPath(std::move(other.FPath)),
      FFolder(std::move(other.FFolder)),
      FTemp(std::exchange(other.FTemp, std::string())) {}

PendingWrite::~PendingWrite() {
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
}

void PendingWrite::Commit() {
  if (FTemp.empty()) return;
  const std::string temp = std::exchange(FTemp, std::string());
  if (::rename(temp.c_str(), FPath.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw SaveError("cannot write " + FGiven + ": " + std::strerror(err));
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace host::session
