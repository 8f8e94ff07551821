// The checks the loader makes of a file before it hands it to the dynamic loader, which
// maps the file's segments and faults (SIGBUS) on any byte past the end of a cut-short
// file.
#pragma once

#include <filesystem>
#include <string>

namespace host {

// Why the file cannot be a whole shared library of the machine this program runs on, in
// words that follow "not a package: ", or empty when it can be. Checked: the ELF
// identification (class, byte order), the machine and the object type, like this
// program's own; that the program headers, the segments' file contents, the section
// headers and the sections' contents all lie inside the file.
std::string SharedObjectProblem(const std::filesystem::path& file);

}  // namespace host
