/*
 * Decides from names alone what a result is and which file filter goes with it. ResultKind turns a
 * path's ending into a number that the filters and the graph titles build on, ParseCommandLine
 * picks the starting filter or file, and MatchDocType compares a path with a filter field in the
 * form TemplateFilterField gives.
 */
#include "curvist/ResultKinds.h"

#include "gauge/GaugeDoc.h"

#include <cctype>

namespace velt::curvist {

namespace {

struct SwitchFilter {
    const char* name;
    FileFilter filter;
};

const FileFilter kMsd {"MSD Files (*.msd)", "*.msd"};
const FileFilter kParRin {"PAR/RIN Files (*.par,*.rin)", "*.par;*.rin"};
const FileFilter kXinNin {"XIN/NIN Files (*.xin,*.nin)", "*.xin;*.nin"};
const FileFilter kVcfVsd {"VCF/VSD Files (*.vcf,*.vsd)", "*.vcf;*.vsd"};
const FileFilter kSff {"SFF Files (*.sff)", "*.sff"};
const FileFilter kRcfRsd {"RCF/RSD Files (*.rcf,*.rsd)", "*.rcf;*.rsd"};
const FileFilter kVsc {"VSC Files (*.vsc)", "*.vsc"};
const FileFilter kDst {"Distance Files (*.dst)", "*.dst"};

const SwitchFilter kSwitches[] = {
    {"-qldrift", kMsd},      {"-qlpair", kParRin},   {"-qlpelvane", kXinNin}, {"-qlombrel", kVcfVsd},
    {"-qlfenwold", kSff},    {"-qlyarbock", kRcfRsd}, {"-qlrunmarl", kVsc},    {"-qldst", kDst},
};

std::string Lower(std::string s)
{
    // tolower is defined only for unsigned char values and EOF, and a plain char may be negative.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return Lower(a) == Lower(b);
}

} // namespace

// Gives the place in the table counted from 1, or 0 for another ending. Other code uses these
// numbers directly, so the order must not change.
int ResultKind(const std::string& path)
{
    static const char* const kinds[] = {"msd", "par", "rin", "xin", "nin", "vcf",
                                        "vsd", "sff", "dst", "vsc", "rcf", "rsd"};
    const std::string k = velt::gauge::PathKind(path);
    for (int i = 0; i < 12; ++i)
        if (k == kinds[i])
            return i + 1;
    return 0;
}

FileFilter AllResultsFilter()
{
    return {"Analysis Files (*.msd,*.par,*.rin,*.xin,*.nin,*.vcf,*.vsd,*.sff,*.dst,*.vsc,*.rcf,*.rsd)",
            "*.msd;*.par;*.rin;*.xin;*.nin;*.vcf;*.vsd;*.sff;*.dst;*.vsc;*.rcf;*.rsd"};
}

// A switch counts only as the sole argument that is not empty, and in its exact case. Otherwise
// the first argument without a leading dash is the file, and the filter stays at all results.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line {AllResultsFilter(), {}};
    std::vector<std::string> given;
    for (const std::string& a : arguments)
        if (!a.empty())
            given.push_back(a);
    if (given.size() == 1)
        for (const SwitchFilter& s : kSwitches)
            if (given[0] == s.name) {
                line.filter = s.filter;
                return line;
            }
    for (const std::string& a : given)
        if (a[0] == '/' || a[0] != '-') {
            line.file = a;
            break;
        }
    return line;
}

// On false the filter is untouched, so the caller keeps its last one for kinds 10 to 12 and
// unknown endings.
bool FilterForLoaded(const std::string& path, FileFilter& filter)
{
    switch (ResultKind(path)) {
    case 1: filter = {"DIF Files (*.msd)", "*.msd"}; return true;
    case 2:
    case 3: filter = kParRin; return true;
    case 4:
    case 5: filter = kXinNin; return true;
    case 6:
    case 7: filter = kVcfVsd; return true;
    case 8: filter = kSff; return true;
    case 9: filter = kDst; return true;
    default: return false;
    }
}

// Puts a star after the first and the last semicolon: .a;.b;.c becomes .a;*.b;*.c.
std::string TemplateFilterField(const std::string& field)
{
    const auto f = field.find(';');
    if (f == std::string::npos)
        return field;
    const auto l = field.rfind(';');
    if (l == f)
        return field.substr(0, f + 1) + "*" + field.substr(f + 1);
    return field.substr(0, f + 1) + "*" + field.substr(f + 1, l - f) + "*" + field.substr(l + 1);
}

Match MatchDocType(const std::string& path, const std::string& openPath, const std::string& filterField)
{
    if (!openPath.empty() && path == openPath)
        return Match::AlreadyOpen;
    if (filterField.empty())
        return Match::AttemptForeign;
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    const auto f = filterField.find(';');
    if (f == std::string::npos)
        return EqualNoCase(ext, filterField) ? Match::AttemptNative : Match::AttemptForeign;
    const auto l = filterField.rfind(';');
    // The 2 skips semicolon and star, so .msd;*.par;*.rin gives .msd, .par and .rin. With one
    // semicolon f equals l and the middle part is empty.
    const std::string parts[] = {filterField.substr(0, f), f + 2 <= l ? filterField.substr(f + 2, l - f - 2) : "",
                                 l + 2 <= filterField.size() ? filterField.substr(l + 2) : ""};
    for (const std::string& p : parts)
        if (!p.empty() && EqualNoCase(ext, p))
            return Match::AttemptNative;
    return Match::AttemptForeign;
}

} // namespace velt::curvist
