// The help command of a program's window, checked the same way for every
// program: it hands its shipped page to the browser, and when no browser
// starts it says so and where the page lies.
#pragma once

#include "platform/ui/HelpBook.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

template <class Command>
void ExpectHelpOpensThePageOrSaysWhereItLies(const std::string& page, ScriptedMessageBoxes& boxes,
                                            Command command)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(page)) << page;
    std::vector<std::string> opened;
    bool browserStarts = true;
    const auto oldOpener = platform::ui::SetBrowserOpener([&](const std::string& p) {
        opened.push_back(p);
        return browserStarts;
    });
    boxes.Clear();
    command();
    EXPECT_EQ(std::vector<std::string> {page}, opened);
    EXPECT_TRUE(boxes.Shown().empty());
    browserStarts = false;
    command();
    platform::ui::SetBrowserOpener(oldOpener);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ(platform::ui::NoBrowserText(page), boxes.Shown()[0].text);
}

} // namespace testing_support
