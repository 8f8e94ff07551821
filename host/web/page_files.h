// The web page's files (host/web/page/), built into the program.
#pragma once

#include <span>
#include <string_view>

namespace host::web {

struct PageFile {
  std::string_view Name;  // relative to page/: "index.html", "app.js"
  std::string_view Data;
};

std::span<const PageFile> PageFiles();

}  // namespace host::web
