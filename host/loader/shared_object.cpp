#include "loader/shared_object.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace host {

namespace {

constexpr const char* kTruncated = "the file ends before the library does (truncated)";
constexpr const char* kNotALibrary = "it is not a shared library";
constexpr const char* kOtherMachine = "it is a shared library of another machine";
constexpr const char* kDamaged = "its ELF headers are damaged";

// The ELF header of the object this code is part of, as mapped in memory: what "this
// machine" is.
const ElfW(Ehdr) & OwnHeader() {
  static const ElfW(Ehdr)* header = [] {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&SharedObjectProblem), &info);
    return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  }();
  return *header;
}

// Reads byte ranges of a file, refusing any range that does not lie wholly inside it.
class FileBytes {
 public:
  explicit FileBytes(const std::filesystem::path& file) : FIn(file, std::ios::binary) {
    std::error_code ec;
    FSize = std::filesystem::file_size(file, ec);
    if (ec) FIn.setstate(std::ios::failbit);
  }
  bool Good() const { return static_cast<bool>(FIn); }
  std::uint64_t Size() const noexcept { return FSize; }
  bool Inside(std::uint64_t offset, std::uint64_t length) const noexcept {
    return offset <= FSize && length <= FSize - offset;
  }
  bool Read(std::uint64_t offset, void* out, std::uint64_t length) {
    if (!Inside(offset, length)) return false;
    FIn.seekg(static_cast<std::streamoff>(offset));
    FIn.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
    return static_cast<bool>(FIn);
  }

 private:
  std::ifstream FIn;
  std::uint64_t FSize = 0;
};

}  // namespace

std::string SharedObjectProblem(const std::filesystem::path& file) {
  FileBytes bytes(file);
  if (!bytes.Good()) return "the file cannot be read";
  unsigned char ident[EI_NIDENT];
  if (!bytes.Read(0, ident, SELFMAG) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return kNotALibrary;
  if (!bytes.Read(0, ident, EI_NIDENT)) return kTruncated;
  const ElfW(Ehdr)& own = OwnHeader();
  if (ident[EI_CLASS] != own.e_ident[EI_CLASS] || ident[EI_DATA] != own.e_ident[EI_DATA])
    return kOtherMachine;
  ElfW(Ehdr) header;
  if (!bytes.Read(0, &header, sizeof header)) return kTruncated;
  if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_ehsize != sizeof header) return kDamaged;
  if (header.e_machine != own.e_machine) return kOtherMachine;
  if (header.e_type != ET_DYN) return kNotALibrary;

  // The program headers and the file contents of every segment they describe.
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr))) return kDamaged;
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!bytes.Read(header.e_phoff, segments.data(), header.e_phnum * sizeof(ElfW(Phdr))))
    return kTruncated;
  bool dynamic = false;
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz) return kDamaged;
    // A loadable segment is mapped from its offset even with no file contents.
    if ((segment.p_type == PT_LOAD || segment.p_filesz > 0) &&
        !bytes.Inside(segment.p_offset, segment.p_filesz))
      return kTruncated;
    dynamic = dynamic || segment.p_type == PT_DYNAMIC;
  }
  if (!dynamic) return kNotALibrary;

  // The section headers and the contents of every section that has some in the file.
  if (header.e_shnum > 0) {
    if (header.e_shentsize != sizeof(ElfW(Shdr))) return kDamaged;
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!bytes.Read(header.e_shoff, sections.data(), header.e_shnum * sizeof(ElfW(Shdr))))
      return kTruncated;
    for (const ElfW(Shdr) & section : sections)
      if (section.sh_type != SHT_NOBITS && section.sh_size > 0 &&
          !bytes.Inside(section.sh_offset, section.sh_size))
        return kTruncated;
  }
  return {};
}

}  // namespace host
