// The loader's check of a package file before the dynamic loader maps it, on arbitrary file
// contents. A crash, an exception or undefined behaviour is a finding; so is a file judged
// whole whose program headers or segments reach past its end (mapping it would fault).
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/shared_object.h"

namespace {

// The input as a file: an anonymous in-memory one, rewritten for every input.
int InputFile() {
  static const int fd = memfd_create("package_file_fuzz", 0);
  if (fd < 0) std::abort();
  return fd;
}

bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// What a whole file must satisfy before its segments are mapped.
void CheckWhole(const std::uint8_t* data, std::size_t size) {
  ElfW(Ehdr) header;
  if (size < sizeof header) std::abort();
  std::memcpy(&header, data, sizeof header);
  const std::uint64_t table = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (!Inside(header.e_phoff, table, size)) std::abort();
  for (std::size_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_LOAD && !Inside(segment.p_offset, segment.p_filesz, size))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = InputFile();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string problem = host::SharedObjectProblem("/proc/self/fd/" + std::to_string(fd));
  if (problem.empty()) CheckWhole(data, size);
  return 0;
}
