#pragma once
// The fixture of the cell wizard tests: a temporary home, the main
// program's strings, a molecule folder with a sound and a damaged file kept
// as the picker's folder, and a driver for modal dialogs by class.
#include "VeltBuildingDialogs/BuildingSettings.h"

#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace cell_wizard_test {

inline std::string WizardSeed(const std::string& relative)
{
    std::ifstream in(std::string(VELT_SOURCE_DIR) + "/model/fuzz/seeds/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WizardSettings : public velt::builddlg::BuildingSettings {
public:
    CString GetString(const char* key, const char* def) override
    {
        auto it = values.find(key);
        return it == values.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteString(const char* key, const char* value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

class CellWizardTest : public ::testing::Test {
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
        env.WriteFile("mols/water.mol", WizardSeed("FuzzMoldb/water.mol"));
        env.WriteFile("mols/broken.mol", WizardSeed("FuzzMoldb/cut-water.mol"));
        settings.values[velt::builddlg::kMolRefDir] = env.Path("mols");
        platform::ui::SetModalDriver([this](CWnd& w) {
            auto it = drivers.find(std::type_index(typeid(w)));
            ASSERT_NE(it, drivers.end()) << "no driver for " << typeid(w).name();
            it->second(w);
        });
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        velt::builddlg::SetBuildingSettings(nullptr);
        velt::wd::VwdShutdown();
    }
public:
    template <class D>
    void OnModal(std::function<void(D&)> driver)
    {
        drivers[std::type_index(typeid(D))] = [driver](CWnd& w) { driver(static_cast<D&>(w)); };
    }
    static void Click(CWnd& w, UINT id)
    {
        auto* b = w.GetDlgItemAs<CButton>(id);
        ASSERT_NE(nullptr, b) << "button " << id;
        b->Click();
    }
    // Selects a row of the picker's list as a click would.
    static void ChooseRow(CWnd& page, UINT listId, const char* row)
    {
        auto* list = page.GetDlgItemAs<CListBox>(listId);
        const int i = list->FindStringExact(-1, row);
        ASSERT_GE(i, 0) << row;
        list->SetCurSel(i);
        page.OnCommand(listId, LBN_SELCHANGE);
    }

protected:
    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    WizardSettings settings;
    std::unordered_map<std::type_index, std::function<void(CWnd&)>> drivers;
};

} // namespace cell_wizard_test
