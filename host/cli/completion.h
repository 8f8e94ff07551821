// Tab completion at the prompt: the words that can stand where one is being typed, from
// what the session holds: its gesture table, its components and open editor windows, its
// inspector's rows by their paths (Font, Font.Style, Font.Style.fsBold) and a property's
// drop-down values; the palette's classes and the files of a folder besides.
#pragma once

#include <string>
#include <vector>

namespace host::session {
class DesignSession;
}

namespace host::cli {

// before: the line before the word being typed; word: what is typed of it so far; palette:
// the classes drop takes. A word ending in a dot or a slash leads on: a row with
// sub-properties, whose paths follow it (Font.), or a folder, whose files follow it.
// Completing leaves the session as it was: a collapsed row whose sub-properties are asked
// for is expanded for the moment and collapsed again.
std::vector<std::string> Completions(session::DesignSession& session,
                                     const std::vector<std::string>& palette,
                                     const std::string& before, const std::string& word);

}  // namespace host::cli
