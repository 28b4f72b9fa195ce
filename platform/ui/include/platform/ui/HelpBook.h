#pragma once
// A program's help: HTML pages under Help/ beside the program, opened in
// the user's browser. The help file is Help/<program>.html (the contents);
// Help/<program>.map maps context ids to pages, one "0x<id> <page>" per
// line; a page may name a place on it ("conditions.html#files").
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <map>
#include <string>

#pragma GCC visibility push(default)

namespace platform::ui {

class HelpBook {
public:
    HelpBook() = default;
    explicit HelpBook(std::string helpFile);

    const std::string& GetPath() const { return m_path; }
    bool Exists() const;
    // The page of a context id beside the help file, with its "#place"
    // when the map gives one; empty when the map has none or the page is
    // missing.
    std::string PageOf(DWORD contextId) const;
    // The contents, the index and the search page.
    std::string ContentsPage() const { return m_path; }
    std::string IndexPage() const;
    std::string SearchPage() const;

private:
    void ReadMap();
    std::string m_path;
    std::map<DWORD, std::string> m_pages;
};

// The texts of a failed help request: no help file, a page no browser could
// show.
CString MissingHelpText(const std::string& path);
CString NoBrowserText(const std::string& page);

// Opens a local page in the user's browser; tests replace it. Returns the
// opener it replaced.
using BrowserOpener = std::function<bool(const std::string& page)>;
BrowserOpener SetBrowserOpener(BrowserOpener opener);
bool OpenInBrowser(const std::string& page);
// Opens the page, or, when no browser can be started, says so in a box
// with the page's path, so that the user can open it by hand.
void ShowHelpPage(const std::string& page);
// A program's contents page Help/<file> beside the program: opened, or a
// box saying that the page is missing or that no browser could show it.
// True when a browser took the page.
bool ShowProgramHelp(const std::string& file);

} // namespace platform::ui

#pragma GCC visibility pop
