// The random, liquid-crystal and template cell wizards driven as a user
// would: rows added on the component page, pages that refuse to be left,
// and what OK makes of the document.
#include "VeltBuildingDialogs/BuildingSettings.h"
#include "VeltBuildingDialogs/CNaviCellRandomDlg.h"

#include "VeltBuilding/RandomCell.h"
#include "VeltBS/Calc.h"
#include "VeltDocument/CZepDoc.h"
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

using namespace velt::builddlg;
using velt::doc::CZepDoc;

namespace cell_wizard_test {

namespace {

std::string WizardSeed(const std::string& relative)
{
    std::ifstream in(std::string(VELT_SOURCE_DIR) + "/model/fuzz/seeds/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WizardSettings : public BuildingSettings {
public:
    CString GetString(const char* key, const char* def) override
    {
        auto it = values.find(key);
        return it == values.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteString(const char* key, const char* value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

} // namespace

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
        SetBuildingSettings(&settings);
        env.WriteFile("mols/water.mol", WizardSeed("FuzzMoldb/water.mol"));
        env.WriteFile("mols/broken.mol", WizardSeed("FuzzMoldb/cut-water.mol"));
        settings.values[kMolRefDir] = env.Path("mols");
        platform::ui::SetModalDriver([this](CWnd& w) {
            auto it = drivers.find(std::type_index(typeid(w)));
            ASSERT_NE(it, drivers.end()) << "no driver for " << typeid(w).name();
            it->second(w);
        });
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        SetBuildingSettings(nullptr);
        velt::wd::VwdShutdown();
    }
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
    // Adds count of the chosen row to the component table.
    static void AddRow(CNaviCellRandomCompPg& page, const char* row, const char* count)
    {
        ChooseRow(page, CNaviCellRandomCompPg::IDC_LIST, row);
        page.SetDlgItemText(CNaviCellRandomCompPg::IDC_COUNT, count);
        Click(page, CNaviCellRandomCompPg::IDC_ADD);
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    WizardSettings settings;
    std::unordered_map<std::type_index, std::function<void(CWnd&)>> drivers;
};

TEST_F(CellWizardTest, RandomCellFromRowsAtADensity)
{
    CZepDoc doc;
    doc.SetCellRepeat(2, 2, 2);
    CNaviCellRandomDlg wizard(&doc);
    OnModal<CNaviCellRandomDlg>([&](CNaviCellRandomDlg& w) {
        CNaviCellRandomCompPg& page = w.m_compPage;
        // No rows: the page cannot be left, without a message.
        EXPECT_EQ(w.Select(1), 0);

        // A damaged file says so and adds nothing; a bad count neither.
        boxes.Clear();
        AddRow(page, "broken", "4");
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {201});
        EXPECT_EQ(page.GetRowCount(), 0);
        AddRow(page, "water", "0");
        EXPECT_EQ(page.GetRowCount(), 0);
        AddRow(page, "water", "4");
        AddRow(page, "water", "1");
        ASSERT_EQ(page.GetRowCount(), 2);
        EXPECT_EQ(page.GetDlgItemText(CNaviCellRandomCompPg::IDC_TOTAL), "15 atoms");

        // Elements: one row per element.
        Click(page, CNaviCellRandomCompPg::IDC_ATOM);
        AddRow(page, "Ar", "3");
        AddRow(page, "Ar", "2");
        ASSERT_EQ(page.GetRowCount(), 3);
        EXPECT_EQ(page.GetRowName(2), "Ar");
        EXPECT_EQ(page.GetDlgItemText(CNaviCellRandomCompPg::IDC_TOTAL), "18 atoms");

        // The size page offers the repeats of 18 atoms; a density of 0 keeps it.
        ASSERT_EQ(w.Select(1), 1);
        auto* sizes = w.m_sizePage.GetDlgItemAs<CComboBox>(CNaviCellSizePg::IDC_SIZE);
        EXPECT_EQ(sizes->GetCount(), 10) << "18 x 10^3 = 18000, 18 x 11^3 passes 20000";
        w.m_sizePage.SetDlgItemText(CNaviCellSizePg::IDC_DENSITY, "0");
        boxes.Clear();
        Click(w, IDOK);
        EXPECT_EQ(boxes.ShownIds().size(), 1u);
        EXPECT_EQ(doc.GetSystem().GetMolCount(), 0);
        w.m_sizePage.SetDlgItemText(CNaviCellSizePg::IDC_DENSITY, "1.0");
        Click(w, IDOK);
    });
    velt::base::Calc::SeedRandom(9);
    ASSERT_EQ(wizard.DoModal(), IDOK);

    // Five waters, each its own molecule, and the argon atoms as one.
    const velt::db::KesDbZep& system = doc.GetSystem();
    ASSERT_EQ(system.GetMolCount(), 6);
    EXPECT_EQ(system.GetMolAt(5)->GetAtomCount(), 3);
    EXPECT_EQ(doc.m_na, 1);
    const double mass = 5 * system.GetMolAt(0)->GetMass() + system.GetMolAt(5)->GetMass();
    EXPECT_NEAR(system.a, velt::building::RandomCellEdge(mass, 1.0), 1e-9);
    EXPECT_EQ(system.gamma, 90.0);
}

} // namespace cell_wizard_test
