// Form files as a design session reads and writes them: the class a file's top object
// declares, the class a form of a new class is designed on (found in the unit beside the
// form file), the one place that calls the form reader and writer, and writing a file
// atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/classes.h"
#include "vcl/streaming.h"

namespace host::session {

// The first line of a form file: `object Form1: TForm1` (or inherited, inline).
struct FormHeader {
  std::string Keyword;
  std::string Name;
  std::string ClassName;
};
// The header, or EReadError naming the file and what was expected.
FormHeader ReadFormHeader(std::string_view text, const std::string& file);

// The class a form's top class descends from, as the unit beside the form file declares
// it: `TForm1 = class(TLumoTaskPanelForm)` in NAME.pas, `class TForm1 : public
// TLumoTaskPanelForm` in NAME.h or NAME.hpp. Empty when no unit says.
std::string AncestorInUnit(const std::filesystem::path& formFile, const std::string& className);

// The bytes of the file at path, read by its size in one go (a file that grows while it is
// read is read to its end); nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Reads the text of a form file (named fileName in errors) into root, whose class may be an
// ancestor of the class the file names (the class the form is designed on), keeping the
// file in document. Components of classes the host does not know, and values it cannot
// take, are kept as they were read.
void ReadFormText(std::string_view text, TComponent* root, const std::string& fileName,
                  TFormDocument& document);
// The text of root as a form file: the file document holds, with the session's changes.
std::string WriteFormText(TComponent* root, const TFormDocument& document);

// Writes bytes to path through a temporary file in the same folder (written, flushed to
// disk, then renamed over path), so path holds either its old bytes or the new ones. A
// new file gets mode 0644, an existing one keeps its mode. A symbolic link is written
// through; one that names no file is refused, not replaced. Raises SaveError with the file
// and the reason; the temporary file is removed on every failure.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Raises SaveError when path is an existing file that holds something other than a form
// (a unit's source, a design script): a save never replaces such a file with a form. A
// missing or empty file, and a form file, may be written.
void CheckFormTarget(const std::filesystem::path& path);

class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first half of an atomic write: the bytes are in a temporary file beside path, flushed
// to disk, and Commit renames it over path. One that is dropped before its Commit removes
// the temporary file, so several files are written all or none: every one made first, then
// every one committed. Raises SaveError as WriteFileAtomically does.
class PendingWrite {
 public:
  PendingWrite(const std::filesystem::path& path, std::string_view bytes);
  ~PendingWrite();
  PendingWrite(PendingWrite&& other) noexcept;
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;
  PendingWrite& operator=(PendingWrite&&) = delete;
  void Commit();

 private:
  std::string FGiven;  // the path as given, for messages
  std::filesystem::path FPath;
  std::filesystem::path FFolder;
  std::string FTemp;  // empty once committed or handed on
};

}  // namespace host::session
