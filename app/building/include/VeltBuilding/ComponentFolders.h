#pragma once
// The folder listings of the component pickers and the crystal file pages:
// file titles of one kind, then a row that opens the parent folder, then a
// row per subfolder, each part sorted so that every machine shows the same
// order. Rows that open a folder are written "<name>".
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::building {

inline constexpr char kParentFolderRow[] = "<..>";

// Titles (names without the tail) of the regular files of folder whose name
// ends in tail, compared without case; sorted. Empty when the folder cannot
// be read.
std::vector<std::string> ListFileTitles(const std::string& folder, const std::string& tail);
// Names of the subfolders of folder, sorted.
std::vector<std::string> ListSubfolders(const std::string& folder);
// The rows of a picker's list: the file titles, then with subfolder rows the
// parent row and "<name>" for every subfolder.
std::vector<std::string> ListFolderRows(const std::string& folder, const std::string& tail, bool subfolderRows);

// Whether a row opens a folder rather than naming a file.
bool IsFolderRow(const std::string& row);
// The folder that a folder row opens from folder: its parent for "<..>"
// (the root stays the root), else the subfolder of that name.
std::string OpenFolderRow(const std::string& folder, const std::string& row);
// The file of a row: folder, "/" when it has none at its end, title, tail.
std::string ComponentFilePath(const std::string& folder, const std::string& title, const std::string& tail);

} // namespace velt::building

#pragma GCC visibility pop
