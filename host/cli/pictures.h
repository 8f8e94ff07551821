// `idehost report --pictures DIR`: what the packages draw for the IDE's palette and New
// Items dialog, written as PNG files into DIR; `idehost design --pictures DIR`: the
// session's windows after each step.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "ide.h"
#include "session/design_session.h"

namespace host::cli {

// Writes, into dir (made when missing), each palette page ("palette-<page>.png": the
// packages' pages, then the IDE's own pages of standard components), each
// palette bitmap ("bitmap-<resource name>.png") and each repository wizard's glyph
// ("glyph-<wizard id>.png"; a wizard without a glyph writes none). Each file is written
// whole or not at all. Gives one entry per file: {"kind", "name", "file"}; the first
// failure raises std::runtime_error naming the file.
nlohmann::ordered_json WriteReportPictures(Ide& ide, const std::filesystem::path& dir);
// Makes the folder when missing; std::runtime_error "DIR: cannot make the folder" when it
// cannot be made.
void MakePictureFolder(const std::filesystem::path& dir);

// Writes, into dir (which must exist), one picture of each window the session shows after
// the step: "step-NNN-form.png" (the form under design), "step-NNN-inspector.png" and
// "step-NNN-editor.png" for the first open collection editor window, "step-NNN-editor-2.png"
// for the second and so on. Each file is written whole or not at all; gives one entry per
// file, {"kind", "name", "file"}; the first failure raises std::runtime_error naming the
// file.
nlohmann::ordered_json WriteStepPictures(session::DesignSession& session,
                                         const PaletteRegistry& palette,
                                         const std::filesystem::path& dir, int step);

void PrintPictures(std::ostream& out, const nlohmann::ordered_json& pictures);

}  // namespace host::cli
