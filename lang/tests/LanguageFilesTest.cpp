// The shipped language files as a keyboard user meets their menus: within
// one menu each letter opens one entry, every entry has a letter of its own
// while its text has one left, and every program that exits from its File
// menu quits on Ctrl+Q.
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr UINT kExit = 57665;
constexpr UINT kFirstRecentFile = 57616, kLastRecentFile = 57631; // numbered by the frame

// The mnemonic of a menu text, lower case; 0 when it has none ("&&" is a
// plain ampersand).
char MnemonicOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Every fault of one list of entries and of its submenus, one line each.
void CheckEntries(const std::vector<platform::MenuEntry>& entries, const std::string& where, bool topLevel,
                  std::vector<std::string>& faults)
{
    std::map<char, std::string> taken;
    std::vector<std::string> without;
    for (const platform::MenuEntry& e : entries) {
        if (e.kind == platform::MenuEntry::Separator)
            continue;
        const std::string text = e.text.GetString();
        if (e.kind == platform::MenuEntry::Popup)
            CheckEntries(e.children, where + " > " + text, false, faults);
        if (e.kind == platform::MenuEntry::Item && e.id >= kFirstRecentFile && e.id <= kLastRecentFile)
            continue;
        const char key = MnemonicOf(text);
        if (key == 0) {
            // A context menu's outer popups are never shown.
            if (!topLevel)
                without.push_back(text);
            continue;
        }
        auto [it, fresh] = taken.emplace(key, text);
        if (!fresh)
            faults.push_back(where + ": '" + std::string(1, key) + "' opens both \"" + it->second + "\" and \"" +
                             text + "\"");
    }
    // An entry goes without a letter only when every letter of its text
    // opens another entry.
    for (const std::string& text : without)
        for (char c : text.substr(0, text.find('\t')))
            if (std::isalnum(static_cast<unsigned char>(c)) &&
                !taken.count(static_cast<char>(std::tolower(static_cast<unsigned char>(c))))) {
                faults.push_back(where + ": \"" + text + "\" has no mnemonic though '" + std::string(1, c) +
                                 "' is free");
                break;
            }
}

bool Holds(const std::vector<platform::MenuEntry>& entries, UINT id, std::string* text)
{
    for (const platform::MenuEntry& e : entries) {
        if (e.kind == platform::MenuEntry::Item && e.id == id) {
            *text = e.text.GetString();
            return true;
        }
        if (e.kind == platform::MenuEntry::Popup && Holds(e.children, id, text))
            return true;
    }
    return false;
}

std::vector<std::filesystem::path> LanguageFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VELT_SOURCE_LANG_DIR))
        if (entry.path().extension() == ".lang")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(LanguageFiles, MnemonicsFindTheirEntryAlone)
{
    EXPECT_EQ(MnemonicOf("E&xit\tCtrl+Q"), 'x');
    EXPECT_EQ(MnemonicOf("Save && &Quit"), 'q');
    EXPECT_EQ(MnemonicOf("Tom && Jerry"), 0);

    const auto files = LanguageFiles();
    ASSERT_GE(files.size(), 9u);
    std::vector<std::string> faults;
    size_t menus = 0;
    for (const auto& file : files) {
        platform::ResourceFile resources;
        std::string error;
        ASSERT_TRUE(resources.Load(file.string(), &error)) << error;
        for (UINT id : resources.MenuIds()) {
            ++menus;
            CheckEntries(*resources.GetMenu(id), file.filename().string() + " MENU " + std::to_string(id), true,
                         faults);
        }
    }
    EXPECT_GE(menus, 15u);
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
}

TEST(LanguageFiles, EveryProgramWithExitQuitsOnCtrlQ)
{
    size_t programs = 0;
    for (const auto& file : LanguageFiles()) {
        platform::ResourceFile resources;
        ASSERT_TRUE(resources.Load(file.string()));
        const std::string name = file.filename().string();
        for (UINT id : resources.MenuIds()) {
            std::string text;
            if (!Holds(*resources.GetMenu(id), kExit, &text))
                continue;
            ++programs;
            EXPECT_NE(text.find("\tCtrl+Q"), std::string::npos) << name << " MENU " << id << ": " << text;
            const auto* keys = resources.GetAccelerators(128);
            ASSERT_NE(keys, nullptr) << name;
            const bool quits = std::any_of(keys->begin(), keys->end(), [](const platform::Accelerator& a) {
                return a.key == "Ctrl+Q" && a.id == kExit;
            });
            EXPECT_TRUE(quits) << name;
        }
    }
    // Velt's two menus, Atomscope, Gauge, Curvist, pair and Drift.
    EXPECT_EQ(programs, 7u);
}
