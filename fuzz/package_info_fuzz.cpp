// The package-information reader on arbitrary resources: the input is split at its first
// two zero bytes into the PACKAGEINFO, DESCRIPTION and version resources of a module. A
// crash, an exception, undefined behaviour or a list entry that is empty or still holds a
// separator is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "loader/package_loader.h"
#include "rtl/resources.h"

namespace {

// A resource's bytes followed by the zero byte every resource carries.
std::vector<unsigned char> Bytes(std::string_view text) {
  std::vector<unsigned char> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

void CheckList(const std::vector<std::string>& list) {
  for (const std::string& item : list)
    if (item.empty() || item.find_first_of(",\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto zero = i < 2 ? rest.find('\0') : std::string_view::npos;
    parts[i] = rest.substr(0, zero);
    rest = zero == std::string_view::npos ? std::string_view{} : rest.substr(zero + 1);
  }
  const std::vector<unsigned char> info = Bytes(parts[0]), description = Bytes(parts[1]),
                                   version = Bytes(parts[2]);
  const TResourceEntry entries[] = {
      {"RCDATA", "PACKAGEINFO", info.data(), info.size() - 1},
      {"RCDATA", "DESCRIPTION", description.data(), description.size() - 1},
      {"VERSION", "1", version.data(), version.size() - 1},
  };
  const TResourceDirectory module{entries, size ? std::size_t{3} : std::size_t{0}};
  const std::optional<host::PackageInfo> read = host::ReadPackageInfo(&module);
  if (!size) {
    if (read) std::abort();  // no PACKAGEINFO: no package
    return 0;
  }
  if (!read || read->Description != parts[1]) std::abort();
  CheckList(read->Requires);
  CheckList(read->Contains);
  if (read->Flags.find('\n') != std::string::npos) std::abort();
  return 0;
}
