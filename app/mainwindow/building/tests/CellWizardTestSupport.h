#pragma once
// The fixture of the cell wizard tests: a temporary home, the main
// program's strings, a molecule folder with a sound and a damaged file kept
// as the picker's folder, and a driver for modal dialogs by class.
#include "BuildingDialogTestSupport.h"

#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace cell_wizard_test {

class CellWizardTest : public building_test::BuildingDialogTest {
protected:
    void SetUp() override
    {
        BuildingDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        env.WriteFile("mols/water.mol", SeedText("FuzzMoldb/water.mol"));
        env.WriteFile("mols/broken.mol", SeedText("FuzzMoldb/cut-water.mol"));
        settings.values[velt::builddlg::kMolRefDir] = env.Path("mols");
        platform::ui::SetModalDriver([this](CWnd& w) {
            auto it = drivers.find(std::type_index(typeid(w)));
            ASSERT_NE(it, drivers.end()) << "no driver for " << typeid(w).name();
            it->second(w);
        });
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
    std::unordered_map<std::type_index, std::function<void(CWnd&)>> drivers;
};

} // namespace cell_wizard_test
