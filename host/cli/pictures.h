// `idehost report --pictures DIR`: what the packages draw for the IDE's palette and New
// Items dialog, written as PNG files into DIR.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ide.h"

namespace host::cli {

// Writes, into dir (made when missing), each palette page ("palette-<page>.png"), each
// palette bitmap ("bitmap-<resource name>.png") and each repository wizard's glyph
// ("glyph-<wizard id>.png"; a wizard without a glyph writes none). Each file is written
// whole or not at all. Gives one entry per file: {"kind", "name", "file"}; the first
// failure raises std::runtime_error naming the file.
nlohmann::ordered_json WriteReportPictures(Ide& ide, const std::filesystem::path& dir);
void PrintPictures(std::ostream& out, const nlohmann::ordered_json& pictures);

}  // namespace host::cli
