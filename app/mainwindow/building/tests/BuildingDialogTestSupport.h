#pragma once
// The fixture of the building dialog tests: a temporary home with the
// shipped files, the views library started, the main program's strings, a
// profile kept in memory and scripted message boxes.
#include "VeltBuildingDialogs/BuildingSettings.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace building_test {

class MemorySettings : public velt::builddlg::BuildingSettings {
public:
    CString GetString(const char* key, const char* def) override
    {
        auto it = values.find(key);
        return it == values.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteString(const char* key, const char* value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

class BuildingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        auto res = std::make_shared<platform::ResourceFile>();
        std::string error;
        ASSERT_TRUE(res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error)) << error;
        platform::SetCurrentResources(res);
        velt::builddlg::SetBuildingSettings(&settings);
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        velt::builddlg::SetBuildingSettings(nullptr);
        velt::wd::VwdShutdown();
    }
public:
    // A seed file of the model's fuzz corpus (small valid and broken files).
    static std::string SeedText(const std::string& relative)
    {
        std::ifstream in(std::string(VELT_SOURCE_DIR) + "/model/fuzz/seeds/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

protected:

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    MemorySettings settings;
};

} // namespace building_test
