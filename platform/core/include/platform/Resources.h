#pragma once
// Language resources: each program and UI library has a text file in Lang/
// beside the executable with its string table, menus and accelerators,
// looked up by numeric id. The format is described in lang/README.md.
#include "platform/CString.h"
#include "platform/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

struct MenuEntry {
    enum Kind { Item, Separator, Popup } kind = Item;
    UINT id = 0;
    CString text;
    std::vector<MenuEntry> children; // for Popup
};

struct Accelerator {
    CString key; // "Ctrl+O", "F5", "Del"
    UINT id = 0;
};

// An image of the resources: an icon, bitmap or cursor file in Lang/.
struct ImageEntry {
    enum Kind { Icon, Bitmap, Cursor } kind = Icon;
    std::string file; // relative to the language file's folder
};

class ResourceFile {
public:
    // Parses the text; false with a message naming the line on error.
    bool Parse(const std::string& text, std::string* error = nullptr);
    // Reads and parses the file; false with a message naming the file and
    // the cause (a read refused, the line that does not parse, or a file
    // that declares no block).
    bool Load(const std::string& path, std::string* error = nullptr);

    // The string with that id, or an empty string when there is none.
    CString GetString(UINT id) const;
    bool HasString(UINT id) const { return m_strings.count(id) != 0; }
    const std::vector<MenuEntry>* GetMenu(UINT id) const;
    // The ids of the file's menus, in increasing order.
    std::vector<UINT> MenuIds() const;
    const std::vector<Accelerator>* GetAccelerators(UINT id) const;
    const ImageEntry* GetImage(UINT id) const;
    // The image's file beside the language file; empty when there is none.
    std::string GetImagePath(UINT id) const;
    const std::string& Path() const { return m_path; }

private:
    std::map<UINT, CString> m_strings;
    std::map<UINT, std::vector<MenuEntry>> m_menus;
    std::map<UINT, std::vector<Accelerator>> m_accels;
    std::map<UINT, ImageEntry> m_images;
    int m_blocks = 0; // blocks the text declares, empty ones among them
    std::string m_path;
};

// The path of Lang/<name>.lang beside the program.
std::string LanguageFilePath(const std::string& name);

// Loads Lang/<name>.lang and keeps it under that name. On failure shows
// missingMessage and the file's cause in a message box (when given) and
// returns null.
std::shared_ptr<const ResourceFile> LoadLanguageResources(const std::string& name,
                                                          const char* missingMessage = nullptr);
// A module loaded earlier, or null.
std::shared_ptr<const ResourceFile> FindLanguageResources(const std::string& name);

// The resources that plain id look-ups use (the program's own).
void SetCurrentResources(std::shared_ptr<const ResourceFile> resources);
std::shared_ptr<const ResourceFile> CurrentResources();

// A string of the current resources; empty when missing.
CString LoadResourceString(UINT id);

} // namespace platform

#pragma GCC visibility pop
