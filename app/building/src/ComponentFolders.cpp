/*
 * Lists the files and subfolders of a component folder as rows of text and turns a chosen row back
 * into a path. File rows are bare titles without their tail, while folder rows are marked with
 * angle brackets. IsFolderRow tells the two apart, after which OpenFolderRow or ComponentFilePath
 * gives the path to go on with.
 */
#include "VeltBuilding/ComponentFolders.h"

#include "platform/File.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace velt::building {

namespace {

bool EndsWithNoCase(const std::string& name, const std::string& tail)
{
    // A name equal to the tail is refused too, since it would leave an empty title. The length
    // test also keeps the backward comparison inside name.
    if (tail.empty() || name.size() <= tail.size())
        return false;
    return std::equal(tail.rbegin(), tail.rend(), name.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The entries of folder that pass keep, by name, sorted.
template <class Keep>
std::vector<std::string> SortedEntries(const std::string& folder, Keep keep)
{
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and an error on the way ends the list with the names found so far.
    for (fs::directory_iterator it(platform::ToNativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (keep(*it, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> ListFileTitles(const std::string& folder, const std::string& tail)
{
    std::vector<std::string> titles =
        SortedEntries(folder, [&tail](const fs::directory_entry& e, const std::string& name) {
            std::error_code ec;
            return EndsWithNoCase(name, tail) && e.is_regular_file(ec);
        });
    for (std::string& t : titles)
        t.resize(t.size() - tail.size());
    // Without their tails the names may order differently.
    std::sort(titles.begin(), titles.end());
    return titles;
}

std::vector<std::string> ListSubfolders(const std::string& folder)
{
    return SortedEntries(folder, [](const fs::directory_entry& e, const std::string&) {
        std::error_code ec;
        return e.is_directory(ec);
    });
}

std::vector<std::string> ListFolderRows(const std::string& folder, const std::string& tail, bool subfolderRows)
{
    std::vector<std::string> rows = ListFileTitles(folder, tail);
    if (!subfolderRows)
        return rows;
    // A directory iterator skips "." and "..", so the way up needs a row of its own; it stands
    // between the files and the subfolders.
    rows.push_back(kParentFolderRow);
    for (const std::string& sub : ListSubfolders(folder))
        rows.push_back("<" + sub + ">");
    return rows;
}

bool IsFolderRow(const std::string& row)
{
    return !row.empty() && row[0] == '<';
}

// From "/data/mol/", the row "<..>" leads to "/data" and "<sub>" to "/data/mol/sub". The parent of
// "/" is "/" itself, and a folder without any slash is returned unchanged.
std::string OpenFolderRow(const std::string& folder, const std::string& row)
{
    std::string name = row;
    while (!name.empty() && (name.front() == '<' || name.front() == '>'))
        name.erase(0, 1);
    while (!name.empty() && (name.back() == '<' || name.back() == '>'))
        name.pop_back();
    std::string base = folder;
    // With its trailing slash left on, "/data/mol/" would have "/data/mol" as its parent. A lone
    // "/" is kept.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (name == "..") {
        const size_t slash = base.rfind('/');
        if (slash == std::string::npos)
            return base;
        return slash == 0 ? std::string("/") : base.substr(0, slash);
    }
    return base == "/" ? "/" + name : base + "/" + name;
}

std::string ComponentFilePath(const std::string& folder, const std::string& title, const std::string& tail)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + title + tail;
}

} // namespace velt::building
