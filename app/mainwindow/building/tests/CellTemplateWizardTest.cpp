// The cell template wizard: one page per kind (nine at most), kinds kept or
// replaced, the repeat counts, and templates that cannot be used.
#include "CellWizardTestSupport.h"

#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"
#include "VeltBuildingDialogs/CNaviCellLcDlg.h"
#include "VeltBuildingDialogs/CNaviCellPolyDlg.h"
#include "VeltBuildingDialogs/CNaviCellRandomDlg.h"
#include "VeltBuildingDialogs/CNaviCellTemplateDlg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "VeltWD/SuperDlgDlg.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace velt::builddlg;
using velt::doc::CZepDoc;

namespace cell_wizard_test {

namespace {

// A template of kinds T0 … T(kinds - 1), each two bonded pairs.
std::string TemplateBdl(int kinds)
{
    velt::db::KesDbMolCrystal t;
    t.SetName("TEMPLATE");
    t.a = 10, t.b = 11, t.c = 12;
    for (int k = 0; k < kinds; ++k)
        for (int n = 0; n < 2; ++n) {
            CString name;
            name.Format("T%d", k);
            auto* m = t.CreateKesDbMolecule(name);
            const double x = 0.04 + 0.075 * k, y = 0.25 + 0.5 * n;
            m->AppendAtom(m->CreateDbAtomV("C", velt::base::Vertex3D(x, y, 0.5), 12.011, 0.0, 1.7));
            m->AppendAtom(m->CreateDbAtomV("O", velt::base::Vertex3D(x, y + 0.1, 0.5), 15.999, 0.0, 1.5));
            m->AppendBond(m->CreateDbBondV("1 ", 1, 2));
            m->UpdateAtomTypeList();
            m->UpdateBondTypeList();
            t.AppendMol(m);
        }
    t.UpdateMolTypeList();
    std::stringstream ss;
    {
        velt::base::FileStream fs(&ss, 512);
        t.WriteBdl(fs, 2);
    }
    return ss.str();
}

} // namespace

TEST_F(CellWizardTest, TemplateKindsKeptOrReplacedAndRepeated)
{
    const std::string path = env.WriteFile("templates/t12.bdl", TemplateBdl(12));
    CZepDoc doc;
    CNaviCellTemplateDlg wizard(&doc, "Build the System > t12", path.c_str());
    ASSERT_TRUE(wizard.IsUsable());
    EXPECT_EQ(wizard.GetKindCount(), 9) << "the frame has room for nine kinds";
    OnModal<CNaviCellTemplateDlg>([&](CNaviCellTemplateDlg& w) {
        EXPECT_EQ(w.GetComponentPage(0)->m_strTitle, "T0 (Component)");
        // Every page starts on the keep row.
        EXPECT_EQ(w.GetComponentPage(8)->m_nKeepChosen, 1);
        ASSERT_EQ(w.Select(9), 1);
        CNaviCellLayerMultPg* mult = w.GetMultPage();
        mult->SetDlgItemText(CNaviCellLayerMultPg::IDC_NA, "2");
        mult->SetDlgItemText(CNaviCellLayerMultPg::IDC_NB, "2");
        mult->SetDlgItemText(CNaviCellLayerMultPg::IDC_NC, "1");
        Click(w, IDOK);
    });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    EXPECT_EQ(doc.m_na, 2);
    EXPECT_EQ(doc.m_nb, 2);
    EXPECT_EQ(doc.m_nc, 1);
    EXPECT_EQ(doc.GetSystem().a, 20.0);
    EXPECT_EQ(doc.GetSystem().c, 12.0);
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 4 * 24);
    EXPECT_EQ(doc.GetSystem().GetMolTypeCount(), 12);

    // The first kind replaced by an element: one molecule of one atom per
    // replaced molecule.
    CZepDoc other;
    CNaviCellTemplateDlg replace(&other, "Build the System > t12", path.c_str());
    OnModal<CNaviCellTemplateDlg>([&](CNaviCellTemplateDlg& w) {
        CNaviCellComponentPg* page = w.GetComponentPage(0);
        Click(*page, CNaviCellComponentPg::IDC_ATOM);
        ChooseRow(*page, CNaviCellComponentPg::IDC_LIST, "Ar");
        EXPECT_EQ(page->m_nKeepChosen, 0);
        Click(w, IDOK);
    });
    ASSERT_EQ(replace.DoModal(), IDOK);
    const velt::db::KesDbZep& system = other.GetSystem();
    EXPECT_EQ(system.GetMolCountOfType("T0"), 0);
    ASSERT_EQ(system.GetMolCountOfType("Ar"), 1);
    EXPECT_EQ(system.GetAtomCount(), 11 * 4 + 2);
}

TEST_F(CellWizardTest, AnUnusableTemplateSaysSoAndOpensNoWizard)
{
    env.WriteFile("templates/none.bdl", TemplateBdl(0));
    for (const char* name : {"templates/none.bdl", "templates/missing.bdl"}) {
        CZepDoc doc;
        CNaviCellTemplateDlg wizard(&doc, "Build the System", env.Path(name).c_str());
        EXPECT_FALSE(wizard.IsUsable()) << name;
        boxes.Clear();
        EXPECT_EQ(wizard.Run(), IDCANCEL) << name;
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CNaviCellTemplateDlg::IDS_TEMPLATE_UNUSABLE}) << name;
    }
}

namespace {

std::string KeyOf(QAbstractButton* b)
{
    return QKeySequence::mnemonic(b->text()).toString().toStdString();
}

// The frame's buttons answer their keys, and no button of any page takes
// one of them: with the page shown, the key would go to the page's button.
void ExpectFrameKeysFree(CWnd& frame, const std::vector<std::pair<UINT, const char*>>& keys,
                         const std::vector<CWnd*>& pages, const char* wizard)
{
    for (const auto& [id, key] : keys) {
        auto* b = frame.GetDlgItem(id) ? qobject_cast<QAbstractButton*>(frame.GetDlgItem(id)->GetWidget()) : nullptr;
        ASSERT_NE(b, nullptr) << wizard << " button " << id;
        EXPECT_EQ(KeyOf(b), key) << wizard << ": " << b->text().toStdString();
    }
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (QAbstractButton* b : pages[p]->GetWidget()->findChildren<QAbstractButton*>())
            for (const auto& [id, key] : keys)
                EXPECT_NE(KeyOf(b), key) << wizard << ", page " << p + 1 << ": " << b->text().toStdString();
}

std::vector<CWnd*> PagesOf(velt::wd::CSuperWizDlg& w)
{
    std::vector<CWnd*> pages;
    for (int i = 0; i < velt::wd::CSuperWizDlg::MAX_STEP; ++i)
        if (CWnd* page = w.GetPage(i); page && page->GetWidget())
            pages.push_back(page);
    return pages;
}

} // namespace

// Alt+B, Alt+N and Alt+F go to Back, Next and Finish (Alt+H to Help) on
// every page of the builders of Build the System, and Alt+N to Next on its
// first page.
TEST_F(CellWizardTest, EveryPageLeavesTheWizardKeysToTheWizardButtons)
{
    const std::vector<std::pair<UINT, const char*>> keys {{7, "Alt+B"}, {6, "Alt+N"}, {IDOK, "Alt+F"}, {9, "Alt+H"}};
    const std::string path = env.WriteFile("templates/t2.bdl", TemplateBdl(2));
    std::filesystem::create_directories(env.Path("layers"));
    settings.values[kMcrRefDir] = env.Path("layers");
    settings.values[kPolyRefDir] = env.Path("layers");
    CZepDoc doc;
    auto check = [&](velt::wd::CSuperWizDlg& w, const char* name) {
        ASSERT_TRUE(w.Create()) << name;
        const std::vector<CWnd*> pages = PagesOf(w);
        ExpectFrameKeysFree(w, keys, pages, name);
        // The pages' windows go before the pages, as after a modal run.
        for (CWnd* page : pages)
            static_cast<velt::wd::CSuperPropDlg*>(page)->DestroyWindow();
        w.DestroyWindow();
    };
    CNaviCellRandomDlg random(&doc);
    check(random, "random cell");
    CNaviCellTemplateDlg tmpl(&doc, "Build the System > t2", path.c_str());
    check(tmpl, "template");
    CNaviCellLcDlg lc(&doc);
    check(lc, "liquid crystal");
    CNaviCellLayerDlg layer(&doc);
    check(layer, "layered cell");
    CNaviCellInfDlg chain(&doc);
    check(chain, "infinite chain");
    CNaviCellPolyDlg poly(&doc);
    check(poly, "amorphous polymer");

    CNaviCellTopPg top;
    velt::wd::CSuperDlgDlg first;
    first.InsertPage(&top, CNaviCellTopPg::IDD);
    ASSERT_TRUE(first.Create());
    ExpectFrameKeysFree(first, {{velt::wd::CSuperDlgDlg::IDC_NEXT, "Alt+N"}, {9, "Alt+H"}}, {&top}, "kind of system");
    top.DestroyWindow();
    first.DestroyWindow();
}

// Every page of the three wizards as a new user sees it, for a look by eye:
// run with VELT_WALKTHROUGH_DIR under a virtual display.
TEST_F(CellWizardTest, WizardPagesWalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    std::filesystem::create_directories(dir);
    int shot = 0;
    auto screen = [&](const char* what) {
        // Long enough for the window manager to map and paint the wizard.
        for (int i = 0; i < 20; ++i) {
            platform::ui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        char name[64];
        std::snprintf(name, sizeof name, "/cells-%02d-%s.png", ++shot, what);
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(QString::fromStdString(std::string(dir) + name));
    };
    auto add = [&](CNaviCellRandomCompPg& page, const char* row, const char* count) {
        ChooseRow(page, CNaviCellRandomCompPg::IDC_LIST, row);
        page.SetDlgItemText(CNaviCellRandomCompPg::IDC_COUNT, count);
        Click(page, CNaviCellRandomCompPg::IDC_ADD);
    };

    CZepDoc doc;
    CNaviCellRandomDlg random(&doc);
    OnModal<CNaviCellRandomDlg>([&](CNaviCellRandomDlg& w) {
        screen("random-components");
        add(w.m_compPage, "water", "20");
        screen("random-components-added");
        ASSERT_EQ(w.Select(1), 1);
        screen("random-size");
        Click(w, IDOK);
    });
    ASSERT_EQ(random.DoModal(), IDOK);

    CNaviCellLcDlg lc(&doc);
    OnModal<CNaviCellLcDlg>([&](CNaviCellLcDlg& w) {
        add(w.m_compPage, "water", "10");
        screen("lc-molecules");
        const char* names[] = {"", "lc-orientation", "lc-cell", "lc-arrangement", "lc-layers"};
        for (int step = 1; step < 5; ++step) {
            ASSERT_EQ(w.Select(step), 1) << step;
            screen(names[step]);
        }
        Click(w, IDOK);
    });
    ASSERT_EQ(lc.DoModal(), IDOK);

    const std::string path = env.WriteFile("templates/three.bdl", TemplateBdl(3));
    CNaviCellTemplateDlg tmpl(&doc, "Build the System > three", path.c_str());
    OnModal<CNaviCellTemplateDlg>([&](CNaviCellTemplateDlg& w) {
        screen("template-kind-1");
        ASSERT_EQ(w.Select(1), 1);
        Click(*w.GetComponentPage(1), CNaviCellComponentPg::IDC_ATOM);
        screen("template-kind-2-element");
        ASSERT_EQ(w.Select(3), 1);
        screen("template-multiplication");
        Click(w, IDOK);
    });
    ASSERT_EQ(tmpl.DoModal(), IDOK);
    CZepDoc other;
    CNaviCellTemplateDlg missing(&other, "Build the System > gone", env.Path("templates/gone.bdl").c_str());
    // The message box is recorded, not shown, by the test's handler.
    EXPECT_EQ(missing.Run(), IDCANCEL);
}

} // namespace cell_wizard_test
