// The MD option sheet: the general page's checks keep it, the pages'
// dependencies, what OK stores, and the template button.
#include "ConditionTestSupport.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltConditions/CMdCondScheduleDlg.h"
#include "VeltConditions/CMdCondSchedulePropDlg.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltConditions/CMdOptionGenPg.h"
#include "VeltConditions/CMdOptionOther2Pg.h"
#include "VeltConditions/CMdOptionOtherPg.h"
#include "VeltConditions/CMdOptionShakePg.h"
#include "VeltConditions/CMdOptionTransPg.h"
#include "VeltDB/KesEnv.h"
#include "platform/File.h"
#include "testing/KeyTyping.h"

#include <filesystem>

using namespace velt::db;
using namespace velt::doc;
using namespace velt::cond;

namespace {

using G = CMdOptionGenPg;

class OptionSheetTest : public ConditionDialogTest {
protected:
    CZepDoc doc;
};

} // namespace

// The stepping is checked as a whole when the page is left: on the way the
// user goes freely from field to field, the frame count follows the typing,
// and the message names the field that does not fit.
TEST_F(OptionSheetTest, GeneralPageChecksTheSteppingWhenLeftAndNamesTheField)
{
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        EXPECT_EQ(g.GetDlgItemText(G::IDC_TOTAL), "1000");
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FIRST), "10");
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "100");
        Type(g, G::IDC_INTERVAL, "7");
        g.OnCommand(G::IDC_INTERVAL, EN_KILLFOCUS);
        EXPECT_TRUE(boxes.ShownIds().empty()) << "leaving a field must not trap the user";
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "") << "a frame count for values that do not fit";

        // Leaving the page checks the combination and keeps the page.
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(s.GetActiveIndex(), 0);
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {241});
        EXPECT_EQ(boxes.Shown()[0].text.Find("Output interval: "), 0) << boxes.Shown()[0].text.GetString();
        EXPECT_NE(boxes.Shown()[0].text.Find("990"), -1) << boxes.Shown()[0].text.GetString();

        // The other field makes them fit: 987 steps are 141 intervals of 7.
        Type(g, G::IDC_FIRST, "13");
        g.OnCommand(G::IDC_FIRST, EN_KILLFOCUS);
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "142");

        const struct {
            const char* total;
            const char* first;
            UINT message;
            const char* field;
        } refused[] = {
            {"1000", "1000", G::kMsgFirstNotBelowTotal, "First output step: "},
            {"1", "13", 40018, "Total steps: "},
        };
        for (const auto& r : refused) {
            boxes.Clear();
            Type(g, G::IDC_TOTAL, r.total);
            Type(g, G::IDC_FIRST, r.first);
            EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "") << r.field;
            EXPECT_FALSE(s.SetActivePage(1)) << r.field;
            ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {r.message}) << r.field;
            EXPECT_EQ(boxes.Shown()[0].text.Find(r.field), 0) << boxes.Shown()[0].text.GetString();
        }
        Type(g, G::IDC_TOTAL, "1000");
        Type(g, G::IDC_FIRST, "10");
        Type(g, G::IDC_INTERVAL, "10");
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "100");
        EXPECT_TRUE(s.SetActivePage(1));
        s.PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(OptionSheetTest, PressureEnsembleLocksTheCellScheduleAndOkStoresTheRun)
{
    doc.SetCellScheduleKind(2);
    const int steps[] = {100};
    const double values[] = {22.0};
    doc.SetCellStages(1, steps, values);
    doc.SetModifiedFlag(FALSE);
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        EXPECT_EQ(g.GetDlgItemText(G::IDC_TEMP_UNIT), "[K]");
        g.CheckRadioButton(1241, 1244, 1244);
        Click(g, 1244); // NPT
        EXPECT_EQ(g.IsDlgButtonChecked(G::IDC_AXIS_NONE), BST_CHECKED);
        EXPECT_FALSE(g.GetDlgItem(G::IDC_CELL_BUTTON)->IsWindowEnabled());
        EXPECT_TRUE(g.GetDlgItem(G::IDC_SHAPE)->IsWindowEnabled());
        EXPECT_TRUE(g.GetDlgItem(G::IDC_PRESSURE)->IsWindowEnabled());
        Type(g, G::IDC_TOTAL, "2000");
        Type(g, G::IDC_PRESSURE, "5");
        s.PressButton(IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(doc.GetEnsemble(), 3);
    EXPECT_EQ(doc.m_totalSteps, 2000);
    EXPECT_EQ(doc.m_lastOutputStep, 2000);
    EXPECT_DOUBLE_EQ(doc.m_pressure, 5.0);
    // A pressure-controlled ensemble leaves the cell schedule as it was.
    EXPECT_EQ(doc.m_cellScheduleKind, 2);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(OptionSheetTest, AScheduleChosenWithoutStagesIsRefused)
{
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        g.CheckRadioButton(G::IDC_TEMP_CONST, G::IDC_TEMP_SCHEDULE, G::IDC_TEMP_SCHEDULE);
        EXPECT_FALSE(s.PressButton(IDOK));
        s.PressButton(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {245});
    EXPECT_NE(boxes.Shown()[0].text.Find("Temperature"), -1);
}

TEST_F(OptionSheetTest, ContinuationLocksTheSteppingAndTheTransPage)
{
    doc.m_freshStart = 0;
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        for (UINT id : {G::IDC_TIMESTEP, G::IDC_FIRST, G::IDC_INTERVAL})
            EXPECT_FALSE(g.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(g.GetDlgItem(G::IDC_TOTAL)->IsWindowEnabled());
        ASSERT_TRUE(s.SetActivePage(2));
        CMdOptionTransPg& t = s.GetTransPage();
        EXPECT_FALSE(t.GetDlgItem(CMdOptionTransPg::IDC_SWITCH)->IsWindowEnabled());
        EXPECT_FALSE(t.GetDlgItem(CMdOptionTransPg::IDC_VALUE1)->IsWindowEnabled());
        ASSERT_TRUE(s.SetActivePage(4));
        EXPECT_FALSE(s.GetOtherPage().GetDlgItem(CMdOptionOtherPg::IDC_METHOD1)->IsWindowEnabled());
        s.PressButton(IDCANCEL);
    });
    sheet.DoModal();
}

// A frame count typed by keys sets the run's length for the stepping, also
// in a continuation, whose stepping is its chain's and whose Frames box is
// then the one road to more frames; a count no run holds is said, not
// dropped.
TEST_F(OptionSheetTest, FramesTypedSetTheRunLengthAlsoInAContinuation)
{
    doc.m_freshStart = 0; // 1000 steps, a frame every 10 from step 10: 100 frames
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        QWidget* frames = g.GetDlgItem(G::IDC_FRAMES)->GetWidget();
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "100");
        testing_support::TypeInto(frames, "300");
        EXPECT_EQ(g.GetDlgItemText(G::IDC_TOTAL), "3000");
        EXPECT_EQ(g.GetDlgItemText(G::IDC_FRAMES), "300");
        for (const char* refused : {"1", "x", "300000000"}) {
            testing_support::TypeInto(frames, refused);
            boxes.Clear();
            EXPECT_FALSE(s.PressButton(IDOK)) << refused;
            ASSERT_EQ(boxes.Shown().size(), 1u) << refused;
            EXPECT_NE(boxes.Shown()[0].text.Find("Frames"), -1) << boxes.Shown()[0].text.GetString();
        }
        testing_support::TypeInto(frames, "300");
        s.PressButton(IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(doc.m_totalSteps, 3000);
    EXPECT_EQ(doc.m_lastOutputStep, 3000);
}

TEST_F(OptionSheetTest, FieldTensorLowerTriangleIsCopiedUpAndStored)
{
    int refreshed = 0;
    CMdOptionDlg sheet(&doc);
    sheet.SetViewRefresh([&] { ++refreshed; });
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        CMdOptionOther2Pg& f = s.GetFieldPage();
        Type(f, 1188, "5");
        EXPECT_EQ(f.GetDlgItemText(1186), "5");
        Type(f, 1191, "6");
        Type(f, 1192, "7");
        EXPECT_EQ(f.GetDlgItemText(1187), "6");
        EXPECT_EQ(f.GetDlgItemText(1190), "7");
        Type(f, 1073, "9.81");
        s.PressButton(IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(doc.m_fieldTensor[0][1], 5.0);
    EXPECT_DOUBLE_EQ(doc.m_fieldTensor[1][0], 5.0);
    EXPECT_DOUBLE_EQ(doc.m_fieldTensor[2][1], 7.0);
    EXPECT_DOUBLE_EQ(GetItemDouble(doc, 7162), 9.81);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(OptionSheetTest, FirstMethodWithScaleChoiceStoresScaleOne)
{
    CMdOptionDlg sheet(&doc);
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        ASSERT_TRUE(s.SetActivePage(4));
        CMdOptionOtherPg& o = s.GetOtherPage();
        o.CheckRadioButton(CMdOptionOtherPg::IDC_METHOD1, CMdOptionOtherPg::IDC_METHOD2, CMdOptionOtherPg::IDC_METHOD1);
        o.CheckRadioButton(CMdOptionOtherPg::IDC_CHOICE1, CMdOptionOtherPg::IDC_CHOICE2, CMdOptionOtherPg::IDC_CHOICE2);
        Click(o, CMdOptionOtherPg::IDC_CHOICE2);
        Type(o, CMdOptionOtherPg::IDC_SCALE1, "2.5");
        Type(o, CMdOptionOtherPg::IDC_SCALE2, "3.5");
        s.PressButton(IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_DOUBLE_EQ(GetItemDouble(doc, 7253), 1.0);
    EXPECT_DOUBLE_EQ(GetItemDouble(doc, 7254), 3.5);
}

TEST_F(OptionSheetTest, ConstraintMethodsPutTheirUsualTolerance)
{
    CMdOptionShakePg page(&doc);
    page.LoadFromDocument();
    CPropertySheet sheet("Potentials");
    sheet.AddPage(&page);
    OnModal<CPropertySheet>([&](CPropertySheet& s) {
        EXPECT_EQ(page.GetDlgItemText(CMdOptionShakePg::IDC_TOLERANCE1), "1e-10");
        page.CheckRadioButton(1056, 1057, 1057);
        Click(page, CMdOptionShakePg::IDC_METHOD2);
        EXPECT_EQ(page.GetDlgItemText(CMdOptionShakePg::IDC_TOLERANCE1), "0.01");
        page.CheckRadioButton(1056, 1057, 1056);
        Click(page, CMdOptionShakePg::IDC_METHOD1);
        EXPECT_EQ(page.GetDlgItemText(CMdOptionShakePg::IDC_TOLERANCE1), "1.0e-010");
        page.CheckRadioButton(1056, 1057, 1057);
        Click(page, CMdOptionShakePg::IDC_METHOD2);
        Type(page, CMdOptionShakePg::IDC_ITER1, "0");
        EXPECT_FALSE(s.PressButton(IDOK));
        Type(page, CMdOptionShakePg::IDC_ITER1, "50");
        s.PressButton(IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {40018});
    double t1, t2;
    int i1, i2;
    doc.GetConstraintOptions(t1, t2, i1, i2);
    EXPECT_DOUBLE_EQ(t1, 0.01);
    EXPECT_EQ(i1, 50);
    EXPECT_EQ(doc.GetConstraintMode(), 1);
}

TEST_F(OptionSheetTest, TemplateButtonStoresTheTickedItemsAndMarksTheDocument)
{
    std::filesystem::create_directories(env.Path("tmpl/Melt"));
    std::filesystem::create_directories(env.Path("mine"));
    env.WriteFile("tmpl/Melt/hot.ini", "[MD]\nTotalSteps=5000\nTemperature=900\n[Other]\nScale1=2.5\n");
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, env.Path("tmpl").c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_CONDTMPL, env.Path("mine").c_str());
    doc.SetModifiedFlag(FALSE);
    CMdOptionDlg sheet(&doc);
    OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& t) {
        auto* items = t.GetDlgItemAs<CListCtrl>(CCondTemplateDlg::IDC_ITEMS);
        ASSERT_EQ(items->GetItemCount(), 3);
        items->SetCheck(1, FALSE); // the temperature stays
        Click(t, IDOK);
    });
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CWnd* button = s.GetDlgItem(CMdOptionDlg::IDC_TEMPLATE);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetWindowText(), "Template...");
        Click(s, CMdOptionDlg::IDC_TEMPLATE);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(s.GetGeneralPage().GetDlgItemText(G::IDC_TOTAL), "5000");
        s.PressButton(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(doc.m_totalSteps, 5000);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.0);
    EXPECT_DOUBLE_EQ(GetItemDouble(doc, 7253), 2.5);
    KesEnv::ResetToDefaults();
}

// A template sets the controls it names and each page shows at once what
// they allow, without a click of the user's: an NPT template enables the
// pressure and cell-shape groups, an NVE one greys them again; a template
// of the other items sets the Trans and Other pages' switches and what
// hangs on them. In turn on one showing, from a new input (NVE).
TEST_F(OptionSheetTest, ATemplateShowsTheGroupsItsValuesEnableAtOnce)
{
    std::filesystem::create_directories(env.Path("mine"));
    env.WriteFile("mine/switches.ini", "[Other]\nOutputSwitch1=1\nOutputSwitch2=1\n");
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, VELT_SHIPPED_CONDTMPL);
    KesEnv::SetDir(KesEnv::DIR_PRV_CONDTMPL, env.Path("mine").c_str());
    struct Case {
        const char* folder;
        const char* file;
        int ensemble; // the radio the template ticks; -1: one it leaves
    };
    const std::string mine = CCondTemplateDlg::GetSpecialEntryName().GetString();
    const Case cases[] = {{"Water SPC-E", "NPT 298 K 1 atm", 3}, {"Argon", "NVE", 0},
                          {"Argon", "NPT 90 K 1 atm", 3},       {"Water SPC-E", "NVT 298 K", 1},
                          {"Water SPC-E", "NVE", 0},            {"Argon", "NVT 90 K", 1},
                          {mine.c_str(), "switches", -1}};
    const Case* chosen = nullptr;
    OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& t) {
        ChooseRow(t, CCondTemplateDlg::IDC_FOLDERS, chosen->folder);
        ChooseRow(t, CCondTemplateDlg::IDC_FILES, chosen->file);
        Click(t, IDOK);
    });
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        // The pages with switches made once, so that the template fills
        // them in place as it does the page in front.
        for (int page : {2, 4, 0})
            ASSERT_TRUE(s.SetActivePage(page));
        CMdOptionGenPg& g = s.GetGeneralPage();
        auto enabled = [](CWnd& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
        int ensemble = 0;
        for (const Case& c : cases) {
            chosen = &c;
            Click(s, CMdOptionDlg::IDC_TEMPLATE);
            ensemble = c.ensemble >= 0 ? c.ensemble : ensemble;
            const bool t = ensemble == 1 || ensemble == 3, p = ensemble == 2 || ensemble == 3;
            const std::string what = std::string(c.folder) + "/" + c.file;
            EXPECT_EQ(g.IsDlgButtonChecked(G::IDC_ENSEMBLE + UINT(ensemble)), BST_CHECKED) << what;
            for (UINT id : {UINT(G::IDC_TEMP_CONST), UINT(G::IDC_TEMP_SCHEDULE)})
                EXPECT_EQ(enabled(g, id), t) << what << ", control " << id;
            for (UINT id : {UINT(G::IDC_PRESS_CONST), UINT(G::IDC_PRESS_SCHEDULE), UINT(G::IDC_PRESSURE),
                            UINT(G::IDC_SHAPE), 1214u, 1215u})
                EXPECT_EQ(enabled(g, id), p) << what << ", control " << id;
            for (UINT id : {UINT(G::IDC_AXIS_NONE), UINT(G::IDC_AXIS_A), UINT(G::IDC_AXIS_B), UINT(G::IDC_AXIS_C)})
                EXPECT_EQ(enabled(g, id), !p) << what << ", control " << id;
            if (p) {
                EXPECT_EQ(g.IsDlgButtonChecked(1214), BST_CHECKED) << what << ": the cell held cubic";
            }
        }
        // The last template's switches, and what follows them.
        EXPECT_TRUE(enabled(s.GetTransPage(), CMdOptionTransPg::IDC_VALUE1));
        CMdOptionOtherPg& o = s.GetOtherPage();
        EXPECT_EQ(o.IsDlgButtonChecked(CMdOptionOtherPg::IDC_METHOD2), BST_CHECKED);
        EXPECT_FALSE(enabled(o, CMdOptionOtherPg::IDC_LIST));
        EXPECT_TRUE(enabled(o, CMdOptionOtherPg::IDC_SCALE1));
        EXPECT_TRUE(enabled(o, CMdOptionOtherPg::IDC_LINK));
        s.PressButton(IDCANCEL);
    });
    CMdOptionDlg sheet(&doc);
    sheet.DoModal();
    KesEnv::ResetToDefaults();
}

TEST_F(OptionSheetTest, ADamagedTemplateIsRefusedNamingTheFieldAndTheInputStays)
{
    // A NaN time step, a first output step of -5 and an interval of 0:
    // OK names the first and takes nothing; unticked, the rest is taken.
    std::filesystem::create_directories(env.Path("tmpl/Broken"));
    std::filesystem::create_directories(env.Path("mine"));
    env.WriteFile("tmpl/Broken/bad.ini",
                  "[MD]\nTotalSteps=4000\nTimeStep=nan\nFirstOutputStep=-5\nOutputInterval=0\n");
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, env.Path("tmpl").c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_CONDTMPL, env.Path("mine").c_str());
    const std::string path = env.Path("melt.zep");
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    std::string saved;
    ASSERT_TRUE(platform::ReadWholeFile(path, saved));
    const std::vector<std::pair<int, const char*>> refusals = {
        {1, "Time step: nan"}, {2, "First output step: -5 is below 1"}, {3, "Output interval: 0 is below 1"}};
    env.WriteFile("tmpl/Broken/misfit.ini", "[MD]\nTotalSteps=1000\nFirstOutputStep=13\nOutputInterval=10\n");
    OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& t) {
        // Values each taken alone, that do not fit together.
        auto* files = t.GetDlgItemAs<CListCtrl>(CCondTemplateDlg::IDC_FILES);
        files->SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
        files->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        t.OnCommand(CCondTemplateDlg::IDC_FILES, LVN_ITEMCHANGED);
        Click(t, IDOK);
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {2683});
        EXPECT_NE(boxes.Shown()[0].text.Find("misfit.ini"), -1) << boxes.Shown()[0].text.GetString();
        EXPECT_NE(boxes.Shown()[0].text.Find("Output interval: the 987 steps"), -1) << boxes.Shown()[0].text.GetString();
        boxes.Clear();
        files->SetItemState(1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        files->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        t.OnCommand(CCondTemplateDlg::IDC_FILES, LVN_ITEMCHANGED);

        auto* items = t.GetDlgItemAs<CListCtrl>(CCondTemplateDlg::IDC_ITEMS);
        ASSERT_EQ(items->GetItemCount(), 4);
        for (const auto& [row, field] : refusals) {
            boxes.Clear();
            Click(t, IDOK);
            ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {2683}) << field;
            EXPECT_NE(boxes.Shown()[0].text.Find("bad.ini"), -1) << boxes.Shown()[0].text.GetString();
            EXPECT_NE(boxes.Shown()[0].text.Find(field), -1) << boxes.Shown()[0].text.GetString();
            EXPECT_TRUE(t.IsWindowVisible()) << "the dialog stays for the user to untick";
            items->SetCheck(row, FALSE);
        }
        boxes.Clear();
        Click(t, IDOK);
        EXPECT_TRUE(boxes.ShownIds().empty());
    });
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        Click(s, CMdOptionDlg::IDC_TEMPLATE);
        s.PressButton(IDOK);
    });
    CMdOptionDlg sheet(&doc);
    sheet.DoModal();
    EXPECT_EQ(doc.m_totalSteps, 4000);
    EXPECT_DOUBLE_EQ(doc.m_timeStep, 0.1);
    EXPECT_EQ(doc.m_firstOutputStep, 10);
    EXPECT_EQ(doc.m_outputInterval, 10);
    // The user's input on disk is untouched until saved, and saves and opens.
    std::string now;
    ASSERT_TRUE(platform::ReadWholeFile(path, now));
    EXPECT_EQ(now, saved);
    ASSERT_TRUE(doc.DoSave(path.c_str()));
    CZepDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
    EXPECT_EQ(back.m_totalSteps, 4000);
    KesEnv::ResetToDefaults();
}

TEST_F(OptionSheetTest, ScheduleButtonOpensTheTableWithTheTypedTotal)
{
    doc.SetEnsemble(1);
    CMdOptionDlg sheet(&doc);
    int shownTotal = 0, shownKind = -1;
    OnModal<CMdCondSchedulePropDlg>([&](CMdCondSchedulePropDlg& d) {
        Type(d, CMdCondSchedulePropDlg::IDC_STEP, "500");
        Type(d, CMdCondSchedulePropDlg::IDC_VALUE, "400");
        Click(d, IDOK);
    });
    OnModal<CMdCondScheduleDlg>([&](CMdCondScheduleDlg& d) {
        shownTotal = d.m_nTotalSteps;
        shownKind = d.m_nKind;
        Click(d, CMdCondScheduleDlg::IDC_ADD);
        Click(d, IDOK);
    });
    OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
        CMdOptionGenPg& g = s.GetGeneralPage();
        Type(g, G::IDC_TOTAL, "2000");
        g.CheckRadioButton(G::IDC_TEMP_CONST, G::IDC_TEMP_SCHEDULE, G::IDC_TEMP_SCHEDULE);
        Click(g, G::IDC_TEMP_SCHEDULE);
        EXPECT_TRUE(g.GetDlgItem(G::IDC_TEMP_BUTTON)->IsWindowEnabled());
        EXPECT_FALSE(g.GetDlgItem(G::IDC_TEMPERATURE)->IsWindowEnabled());
        Click(g, G::IDC_TEMP_BUTTON);
        EXPECT_TRUE(s.PressButton(IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(shownTotal, 2000);
    EXPECT_EQ(shownKind, CMdCondScheduleDlg::kTemperature);
    EXPECT_EQ(doc.m_tempControl, 1);
    EXPECT_EQ(doc.m_tempStages.count, 1);
    EXPECT_TRUE(boxes.ShownIds().empty());
}

namespace {

const platform::ui::DlgItem* FindItem(const std::vector<std::vector<platform::ui::DlgItem>>& rows, UINT id)
{
    for (const auto& row : rows)
        for (const auto& item : row) {
            if (item.id == id)
                return &item;
            if (const auto* inner = FindItem(item.rows, id))
                return inner;
        }
    return nullptr;
}

} // namespace

// The main program refuses constraints while the alternative output is
// chosen: its message names the choice as the page labels it, and the page.
TEST_F(OptionSheetTest, TheRefusalOfConstraintsNamesTheOutputChoiceAndItsPage)
{
    const auto* page = platform::ui::FindDialogTemplate("VeltConditions", CMdOptionOtherPg::IDD);
    ASSERT_NE(page, nullptr);
    const auto* choice = FindItem(page->rows, CMdOptionOtherPg::IDC_METHOD2);
    ASSERT_NE(choice, nullptr);
    std::string name = choice->text;
    name = name.substr(0, name.find(" ("));
    const std::string text = platform::LoadResourceString(kMsgPotKindItem).GetString();
    EXPECT_NE(text.find('"' + name + '"'), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(page->caption) + " page"), std::string::npos) << text;
    // The label says what the main program does with it, not its slot.
    EXPECT_NE(std::string(choice->text).find("refuses constrained molecules"), std::string::npos)
        << choice->text;
    EXPECT_EQ(std::string(choice->text).find("entry"), std::string::npos) << choice->text;
}
