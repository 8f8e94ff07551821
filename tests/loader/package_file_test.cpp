// The loader's check of a package file before the dynamic loader maps it, for what a
// file cut short cannot show: a loadable segment with no file contents whose place in the
// file lies past the end. Mapping it faults (SIGBUS) as soon as its memory is zeroed.
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "loader/package_loader.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy of a good library whose stack header is made a loadable segment placed after
// all others: no file contents, 16 bytes of memory, its file offset past the end.
fs::path WithEmptySegmentPastTheEnd(const fs::path& good, const fs::path& out) {
  std::vector<char> bytes = ReadBytes(good);
  ElfW(Ehdr) header;
  std::memcpy(&header, bytes.data(), sizeof header);
  ElfW(Addr) end = 0;
  std::size_t stack = 0;
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD) end = std::max(end, segment.p_vaddr + segment.p_memsz);
    if (segment.p_type == PT_GNU_STACK) stack = i;
  }
  EXPECT_NE(stack, 0u) << good << " has no stack header to reuse";
  const ElfW(Addr) page = 0x1000, place = (end + 2 * page) & ~(page - 1);
  const ElfW(Phdr) empty{PT_LOAD, PF_R | PF_W, 0x100000 + 8, place + 8, place + 8, 0, 16, page};
  std::memcpy(bytes.data() + header.e_phoff + stack * sizeof empty, &empty, sizeof empty);
  std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  return out;
}

TEST(PackageFile, AnEmptySegmentPastTheEndIsTruncated) {
  const fs::path dir =
      fs::temp_directory_path() / ("package-file-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = WithEmptySegmentPastTheEnd(fs::path(IDE_BIN_DIR) / "libPlainLibrary.so",
                                                   dir / "libEmptySegmentPastTheEnd.so");
  ASSERT_LT(fs::file_size(file), 0x100000u);
  host::PackageLoader loader;
  try {
    loader.Load(file);
    ADD_FAILURE() << "loaded " << file;
  } catch (const host::PackageLoadError& e) {
    EXPECT_EQ(e.Reason(), "not a package: the file ends before the library does (truncated)");
  }
  fs::remove_all(dir);
}

}  // namespace
