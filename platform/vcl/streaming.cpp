/*
 * Reads form text from a string, file or resource into a component and its children, and writes it
 * back out. The reading calls meet in one function that sets up a syntax tree, has the text parsed
 * into it and then applied to the root; passing a document also keeps the records of that read.
 * Writing to a file builds the full text in memory, puts it in a temporary file and renames that
 * over the target, so a failure before the rename leaves the old file as it was.
 */
#include "vcl/streaming.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "streaming_internal.h"

// The entry points: form files read into components and written from them.

using namespace form_streaming;

void ReadComponentText(std::string_view text, TComponent* root) {
  ReadComponentText(text, root, TReadOptions{});
}

namespace {

void Read(std::string_view text, TComponent* root, const TReadOptions& options,
          std::unique_ptr<Document>* keep) {
  if (!root) throw EReadError("No component to read the form file into");
  const ErrorContext errors{options.FileName};
  auto tree = std::make_shared<Tree>();
  const std::string& name = options.FileName;
  // Set before parsing, since it decides how character codes are decoded. The match ignores case,
  // so "Main.LFM" counts too.
  tree->CodesAreBytes =
      name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".lfm");
  std::string_view source = text;
  // Stand-ins and a kept document view the text: the tree holds its own copy.
  if (options.KeepUnknown || keep) {
    tree->Source.assign(text);
    source = tree->Source;
    // The first line break decides for the whole file: in "a\nb" it is at 1 after 'a', giving
    // "\n"; in "a\r\nb" it is at 2 after '\r', giving "\r\n". Text without a break gets "\r\n",
    // and the test for 0 keeps source[nl - 1] in range.
    const std::size_t nl = source.find('\n');
    tree->LineEnd =
        nl != std::string_view::npos && (nl == 0 || source[nl - 1] != '\r') ? "\n" : "\r\n";
  }
  ParseFormText(source, *tree, errors);
  ReadTree(tree, root, options, errors, keep);
}

std::string ReadFileText(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec))
    throw EReadError(
        fileName + ": " +
        (std::filesystem::exists(fileName, ec) ? "not a regular file" : "no such form file"));
  // Binary mode keeps the line ends as stored, which Read looks at to choose LineEnd.
  std::ifstream in(fileName, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw EReadError(fileName + ": cannot read the form file");
  return text;
}

TReadOptions Named(const TReadOptions& options, const std::string& fileName) {
  TReadOptions named = options;
  if (named.FileName.empty()) named.FileName = fileName;
  return named;
}

}  // namespace

void ReadComponentText(std::string_view text, TComponent* root, const TReadOptions& options) {
  Read(text, root, options, nullptr);
}

void ReadComponentText(std::string_view text, TComponent* root, const TReadOptions& options,
                       TFormDocument& document) {
  Read(text, root, options, &TFormDocumentAccess::Of(document));
}

void ReadComponentFile(const std::string& fileName, TComponent* root, const TReadOptions& options) {
  // The temporary text lives until the call returns, which is long enough when the tree only views
  // it.
  Read(ReadFileText(fileName), root, Named(options, fileName), nullptr);
}

void ReadComponentFile(const std::string& fileName, TComponent* root, const TReadOptions& options,
                       TFormDocument& document) {
  Read(ReadFileText(fileName), root, Named(options, fileName), &TFormDocumentAccess::Of(document));
}

bool ReadComponentResource(TComponent* instance, TClass cls) {
  const TResourceEntry* res = FindResource(cls->Module, RT_RCDATA, UpperCase(cls->Name));
  if (!res) return false;
  ReadComponentText(ResourceText(*res), instance);
  return true;
}

std::string WriteComponentText(TComponent* root) {
  if (!root) throw EWriteError("No component to write");
  return WriteTree(root, nullptr);
}

std::string WriteComponentText(TComponent* root, const TFormDocument& document) {
  if (!root) throw EWriteError("No component to write");
  return WriteTree(root, TFormDocumentAccess::Of(document));
}

namespace {

void WriteFile(const std::string& fileName, const std::string& text) {
  namespace fs = std::filesystem;
  std::random_device rd;
  std::string temp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 16 && !f; ++attempt) {
    // The "x" mode below refuses a name that already exists, so no other file is overwritten and a
    // new suffix is tried. With rd() giving 0x12345678 the mask leaves 0x345678, and the name ends
    // in ".~3430008".
    temp = fileName + ".~" + IntToStr(static_cast<std::int64_t>(rd() & 0xFFFFFF));
    f = std::fopen(temp.c_str(), "wbx");
  }
  if (!f) throw EWriteError("Cannot write " + fileName + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Saved before fclose, which may set errno itself; fclose is checked too because buffered data
  // may fail only there.
  const int err = written ? 0 : errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    const int why = err ? err : errno;
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EWriteError("Cannot write " + fileName + ": " + std::strerror(why));
  }
  std::error_code ec;
  // The new file takes the old one's permissions.
  const fs::file_status old = fs::status(fileName, ec);
  if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);
  // Failing to copy the permissions does not stop the save; only the rename's result counts below.
  ec.clear();
  fs::rename(temp, fileName, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EWriteError("Cannot write " + fileName + ": " + ec.message());
  }
}

}  // namespace

void WriteComponentFile(const std::string& fileName, TComponent* root) {
  WriteFile(fileName, WriteComponentText(root));
}

void WriteComponentFile(const std::string& fileName, TComponent* root,
                        const TFormDocument& document) {
  WriteFile(fileName, WriteComponentText(root, document));
}

EWriteError::~EWriteError() = default;
