#pragma once
// What Curvist decides from names: the kind of a result path, the open
// dialogs' filter from the command line's switch and from the loaded file,
// and how the document template turns and matches its filter extensions.
#include <string>
#include <vector>

namespace velt::curvist {

// Kind of a result path by its last three characters in any case: msd 1,
// par 2, rin 3, xin 4, nin 5, vcf 6, vsd 7, sff 8, dst 9, vsc 10, rcf 11,
// rsd 12; 0 for any other.
int ResultKind(const std::string& path);

struct FileFilter {
    std::string text; // "PAR/RIN Files (*.par,*.rin)"
    std::string pattern; // "*.par;*.rin"
};

// The filter offering every analysis result file.
FileFilter AllResultsFilter();

// The command line after the program name: a switch counts when it is,
// exactly and case-sensitively, the only non-empty argument; the first
// other non-empty argument is the file to open (an absolute path, which
// begins with '/', is a file, never a switch).
struct CommandLine {
    FileFilter filter;
    std::string file; // empty: none
};
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The filter that follows the last loaded file's kind; false (keep the
// filter) for vsc, rcf, rsd and unknown kinds.
bool FilterForLoaded(const std::string& path, FileFilter& filter);

// The document string's filter-extension field with a ';': the parts after
// the first and the last ';' gain a leading '*'.
std::string TemplateFilterField(const std::string& field);

enum class Match { AlreadyOpen, AttemptNative, AttemptForeign };
// How the document template takes path: the open path (case-sensitive
// equal) is already open; else its extension against the filter field.
Match MatchDocType(const std::string& path, const std::string& openPath, const std::string& filterField);

} // namespace velt::curvist
