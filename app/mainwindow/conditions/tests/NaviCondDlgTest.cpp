// The condition wizard: the output stepping reset after the time page, the
// stage check, the template's further items and what Execute stores.
#include "ConditionTestSupport.h"
#include "VeltConditions/CCondMoreDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDB/KesEnv.h"

#include <filesystem>

using namespace velt::db;
using namespace velt::doc;
using namespace velt::cond;

namespace {

using W = CNaviCondDlg;

class WizardTest : public ConditionDialogTest {
protected:
    CZepDoc doc;
};

} // namespace

TEST_F(WizardTest, LeavingTheTimePageResetsAnOutputSteppingThatDoesNotFit)
{
    struct Case {
        const char* total;
        int first, interval;
    };
    for (const Case& c : {Case {"1000", 10, 10}, Case {"5", 1, 1}, Case {"30", 10, 10}, Case {"25", 5, 10}}) {
        CZepDoc d;
        d.SetOutputInterval(7);
        d.SetModifiedFlag(FALSE);
        W wizard(&d);
        OnModal<W>([&](W& w) {
            ASSERT_EQ(w.Select(W::kTime), 1);
            Type(w.m_time, CNaviCondTimePg::IDC_TOTAL, c.total);
            ASSERT_EQ(w.Select(W::kOutput), 1) << c.total;
            EXPECT_EQ(w.m_nFirstOutput, c.first) << c.total;
            EXPECT_EQ(w.m_nInterval, c.interval) << c.total;
            CString first;
            first.Format("%d", c.first);
            EXPECT_EQ(w.m_output.GetDlgItemText(CNaviCondOutputPg::IDC_FIRST), first) << c.total;
            Click(w, IDCANCEL);
        });
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
        // Cancel leaves the document as it was.
        EXPECT_EQ(d.m_outputInterval, 7);
        EXPECT_EQ(d.m_totalSteps, 1000);
        EXPECT_FALSE(d.IsModified());
    }
    EXPECT_TRUE(boxes.ShownIds().empty());
}

TEST_F(WizardTest, StagesLongerThanTheRunAreRefusedWithMessage242)
{
    doc.SetEnsemble(1);
    doc.SetModifiedFlag(FALSE);
    W wizard(&doc);
    OnModal<W>([&](W& w) {
        ASSERT_EQ(w.Select(W::kTemperature), 1);
        CNaviCondTempPg& t = w.m_tempPage;
        EXPECT_EQ(t.GetDlgItemText(1204), "[K]");
        t.CheckRadioButton(1198, 1199, 1199);
        Click(t, CNaviCondTempPg::IDC_TWO_STAGE_MODE);
        EXPECT_EQ(t.GetShownBitmap(), CNaviCondTempPg::kBitmapTwoStage);
        EXPECT_TRUE(t.GetDlgItem(CNaviCondTempPg::IDC_STEPS1)->IsWindowEnabled());
        Type(t, CNaviCondTempPg::IDC_VALUE1, "300");
        Type(t, CNaviCondTempPg::IDC_VALUE2, "500");
        Type(t, CNaviCondTempPg::IDC_STEPS1, "200");
        Type(t, CNaviCondTempPg::IDC_STEPS2, "900");
        EXPECT_EQ(w.Select(W::kPressure), 0);
        EXPECT_EQ(w.GetCurrentStep(), W::kTemperature);
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {242});
        Type(t, CNaviCondTempPg::IDC_STEPS2, "800");
        Click(w, IDOK);
    });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    EXPECT_EQ(doc.m_tempControl, 1);
    int s1, s2;
    double v1, v2;
    doc.GetTempTwoStage(s1, v1, s2, v2);
    EXPECT_EQ(s1, 200);
    EXPECT_EQ(s2, 800);
    EXPECT_DOUBLE_EQ(v2, 500.0);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 300.0);
}

TEST_F(WizardTest, TemperaturePageFollowsTheEnsembleAndTheContinuation)
{
    for (int continuation : {0, 1}) {
        CZepDoc d;
        d.SetEnsemble(0);
        d.m_freshStart = continuation ? 0 : 1;
        W wizard(&d);
        OnModal<W>([&](W& w) {
            ASSERT_EQ(w.Select(W::kTemperature), 1);
            CNaviCondTempPg& t = w.m_tempPage;
            EXPECT_EQ(t.GetDlgItem(CNaviCondTempPg::IDC_CONSTANT)->IsWindowEnabled(), continuation == 0);
            EXPECT_FALSE(t.GetDlgItem(CNaviCondTempPg::IDC_TWO_STAGE_MODE)->IsWindowEnabled());
            EXPECT_FALSE(t.GetDlgItem(CNaviCondTempPg::IDC_VALUE1)->IsWindowEnabled());
            if (!continuation) {
                EXPECT_EQ(t.GetShownBitmap(), CNaviCondTempPg::kBitmapConstant);
                Type(t, CNaviCondTempPg::IDC_CONSTANT, "350");
                t.m_bTwoStageAllowed = 1;
            }
            Click(w, IDOK);
        });
        ASSERT_EQ(wizard.DoModal(), IDOK) << continuation;
        EXPECT_EQ(d.m_tempControl, 0);
        EXPECT_DOUBLE_EQ(d.m_temperature, continuation ? 298.0 : 350.0);
    }
}

// The summary says what the run does with the temperature and the pressure:
// holds them (at one value or from one to another) or, where the ensemble
// holds nothing, only starts from the temperature; never the switch behind.
TEST_F(WizardTest, SummaryTellsWhatTheRunDoesWithTemperatureAndPressure)
{
    const struct {
        const char* what;
        int ensemble; // 0 NVE .. 3 NPT
        bool twoStageTemperature;
        bool continuation;
        const char* temperature; // the summary line starts so and names the values
        std::vector<const char*> temperatureValues;
        const char* pressure;
        std::vector<const char*> pressureValues;
    } cases[] = {
        {"NVT at 90 K", 1, false, false, "Held at", {"90 [K]"}, "Not held", {}},
        {"NPT from 90 K to 120 K", 3, true, false, "From", {"90 [K]", "120 [K]"}, "Held at", {"1 [atm]"}},
        {"NVE", 0, false, false, "Not held", {"90 [K]"}, "Not held", {}},
        {"NVE, continued", 0, false, true, "Not held", {}, "Not held", {}},
        {"NPH", 2, false, false, "Not held", {"90 [K]"}, "Held at", {"1 [atm]"}},
    };
    for (const auto& c : cases) {
        CZepDoc d;
        d.SetEnsemble(c.ensemble);
        d.SetTemperature(90.0);
        d.SetPressure(1.0);
        d.m_freshStart = c.continuation ? 0 : 1;
        if (c.twoStageTemperature) {
            d.SetTempControlOn();
            d.SetTempTwoStage(100, 90.0, 500, 120.0, 1000);
        }
        W wizard(&d);
        OnModal<W>([&](W& w) {
            const std::string temperature = w.m_top.GetDlgItemText(1150).GetString(),
                              pressure = w.m_top.GetDlgItemText(1153).GetString();
            EXPECT_EQ(temperature.find(c.temperature), 0u) << c.what << ": " << temperature;
            for (const char* v : c.temperatureValues)
                EXPECT_NE(temperature.find(v), std::string::npos) << c.what << ": " << temperature;
            EXPECT_EQ(pressure.find(c.pressure), 0u) << c.what << ": " << pressure;
            for (const char* v : c.pressureValues)
                EXPECT_NE(pressure.find(v), std::string::npos) << c.what << ": " << pressure;
            for (const std::string& line : {temperature, pressure})
                EXPECT_TRUE(line.find("ON") == std::string::npos && line.find("OFF") == std::string::npos)
                    << c.what << ": " << line;
            w.EndDialog(IDCANCEL);
        });
        wizard.DoModal();
    }
}

TEST_F(WizardTest, TemplateItemsShowInTheFurtherListAndExecuteStoresThem)
{
    std::filesystem::create_directories(env.Path("tmpl/Set"));
    env.WriteFile("tmpl/Set/a.ini", "[MD]\nTotalSteps=3000\n[Other]\nScale1=2.5\nScale2=4\n");
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, env.Path("tmpl").c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_CONDTMPL, env.Path("none").c_str());
    for (bool remove : {false, true}) {
        CZepDoc d;
        W wizard(&d);
        std::vector<std::string> further;
        OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& t) { Click(t, IDOK); });
        OnModal<CCondMoreDlg>([&](CCondMoreDlg& m) {
            auto* list = m.GetDlgItemAs<CListBox>(CCondMoreDlg::IDC_LIST);
            further.clear();
            for (int i = 0; i < list->GetCount(); ++i) {
                CString s;
                list->GetText(i, s);
                further.push_back(s.GetString());
            }
            if (remove) {
                list->SetSel(1);
                Click(m, CCondMoreDlg::IDC_REMOVE);
            }
            Click(m, IDOK);
        });
        OnModal<W>([&](W& w) {
            Click(w.m_top, CNaviCondTopPg::IDC_TEMPLATE);
            EXPECT_NE(w.m_top.GetDlgItemText(1268).Find("3000"), -1);
            w.m_top.OnCommand(CNaviCondTopPg::IDC_MORE, STN_CLICKED);
            ASSERT_EQ(w.Select(W::kTime), 1);
            EXPECT_EQ(w.m_time.GetDlgItemText(CNaviCondTimePg::IDC_TOTAL), "3000");
            Click(w, IDOK);
        });
        ASSERT_EQ(wizard.DoModal(), IDOK);
        ASSERT_EQ(further.size(), 2u);
        EXPECT_NE(further[0].find("2.5"), std::string::npos);
        EXPECT_EQ(d.m_totalSteps, 3000);
        EXPECT_DOUBLE_EQ(GetItemDouble(d, 7253), 2.5);
        EXPECT_DOUBLE_EQ(GetItemDouble(d, 7254), remove ? 1.0 : 4.0);
    }
    KesEnv::ResetToDefaults();
}

TEST_F(WizardTest, ExecuteWithoutTemperatureControlStoresTheConstantValue)
{
    doc.SetEnsemble(1);
    doc.SetTempControlOn();
    doc.SetTempTwoStage(0, 300.0, 1000, 400.0, 1000);
    W wizard(&doc);
    OnModal<W>([&](W& w) {
        ASSERT_EQ(w.Select(W::kEnsemble), 1);
        w.m_ensemble.CheckRadioButton(1241, 1244, 1241);
        ASSERT_EQ(w.Select(W::kOthers), 1);
        EXPECT_FALSE(w.m_others.GetDlgItem(CNaviCondOthersPg::IDC_SHAPE)->IsWindowEnabled());
        Click(w, IDOK);
    });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    EXPECT_EQ(doc.GetEnsemble(), 0);
    EXPECT_EQ(doc.m_tempControl, 0);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.0);
}

// A schedule of more stages than the two-stage form shows (set on the option
// sheet) stays as it is when the wizard finishes without its page being
// changed; a page that was changed rebuilds it in the two-stage form.
TEST_F(WizardTest, ExecuteKeepsAScheduleItsPageLeftAlone)
{
    struct Case {
        const char* what;
        bool temperature; // else pressure
        const char* typedValue2; // nullptr: the page is left alone
    };
    const Case cases[] = {
        {"temperature, page left alone", true, nullptr},
        {"pressure, page left alone", false, nullptr},
        {"temperature, target typed", true, "450"},
    };
    // Hold, heat, hold, cool: the view shows the first two stages only.
    const int steps[] = {200, 300, 300, 200};
    const double values[] = {298.0, 500.0, 500.0, 300.0};
    for (const Case& c : cases) {
        CZepDoc d;
        d.SetEnsemble(3);
        if (c.temperature) {
            d.SetTempControlOn();
            d.SetTemperature(298.0);
            d.SetTempStages(4, steps, values);
        } else {
            d.SetPressControlOn();
            d.SetPressure(298.0);
            d.SetPressStages(4, steps, values);
        }
        W wizard(&d);
        OnModal<W>([&](W& w) {
            ASSERT_EQ(w.Select(W::kOutput), 1) << c.what;
            Type(w.m_output, CNaviCondOutputPg::IDC_INTERVAL, "30");
            const int page = c.temperature ? W::kTemperature : W::kPressure;
            ASSERT_EQ(w.Select(page), 1) << c.what;
            if (c.typedValue2)
                Type(c.temperature ? w.m_tempPage : w.m_pressPage, CNaviCondTempPg::IDC_VALUE2, c.typedValue2);
            ASSERT_EQ(w.Select(W::kOthers), 1) << c.what;
            Click(w, IDOK);
        });
        ASSERT_EQ(wizard.DoModal(), IDOK) << c.what;
        EXPECT_EQ(d.m_outputInterval, 30) << c.what;
        int s[5] = {};
        double v[5] = {};
        const int n = c.temperature ? d.GetTempStages(5, s, v) : d.GetPressStages(5, s, v);
        if (!c.typedValue2) {
            ASSERT_EQ(n, 4) << c.what;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(s[i], steps[i]) << c.what << " stage " << i;
                EXPECT_EQ(v[i], values[i]) << c.what << " stage " << i;
            }
        } else {
            ASSERT_EQ(n, 3) << c.what;
            EXPECT_EQ(std::vector<int>(s, s + 3), (std::vector<int> {200, 300, 500})) << c.what;
            EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double> {298.0, 450.0, 450.0})) << c.what;
        }
        EXPECT_EQ(c.temperature ? d.m_tempControl : d.m_pressControl, 1) << c.what;
    }
    // A schedule switched on without stages still gets the two-stage form.
    CZepDoc d;
    d.SetEnsemble(1);
    d.SetTempControlOn();
    W wizard(&d);
    OnModal<W>([&](W& w) { Click(w, IDOK); });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    int s[2] = {};
    double v[2] = {};
    ASSERT_EQ(d.GetTempStages(2, s, v), 1);
    EXPECT_EQ(s[0], 1000);
    EXPECT_EQ(v[0], 298.0);
}

// A template loaded on the summary reaches every page with what it allows:
// NPT opens the pressure and cell-shape choices and holds the temperature
// it names, NVE greys them again and leaves the temperature one constant
// value, the velocities' start. Each page is entered straight from the
// summary, as its link there does.
TEST_F(WizardTest, ATemplateShowsOnEveryPageWhatItsEnsembleEnables)
{
    KesEnv::SetDir(KesEnv::DIR_CONDTMPL, VELT_SHIPPED_CONDTMPL);
    KesEnv::SetDir(KesEnv::DIR_PRV_CONDTMPL, env.Path("none").c_str());
    // A temperature ramp of NVT to begin with.
    doc.SetEnsemble(1);
    doc.SetTempControlOn();
    doc.SetTempTwoStage(100, 300.0, 500, 400.0, 1000);
    const char* file = nullptr;
    OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& t) {
        ChooseRow(t, CCondTemplateDlg::IDC_FOLDERS, "Water SPC-E");
        ChooseRow(t, CCondTemplateDlg::IDC_FILES, file);
        Click(t, IDOK);
    });
    W wizard(&doc);
    OnModal<W>([&](W& w) {
        auto enabled = [](CWnd& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
        auto fromSummary = [&](W::Step step) {
            if (w.GetCurrentStep() != W::kSummary)
                ASSERT_EQ(w.Select(W::kSummary), 1);
            if (step != W::kSummary)
                ASSERT_EQ(w.Select(step), 1);
        };
        for (const char* name : {"NPT 298 K 1 atm", "NVE"}) {
            const bool npt = std::string(name) != "NVE";
            file = name;
            fromSummary(W::kSummary);
            Click(w.m_top, CNaviCondTopPg::IDC_TEMPLATE);
            fromSummary(W::kTemperature);
            CNaviCondTempPg& t = w.m_tempPage;
            EXPECT_EQ(t.IsDlgButtonChecked(CNaviCondTempPg::IDC_CONSTANT_MODE), BST_CHECKED)
                << name << ": the constant shown is the one the run uses";
            EXPECT_TRUE(enabled(t, CNaviCondTempPg::IDC_CONSTANT)) << name;
            EXPECT_EQ(t.GetDlgItemText(CNaviCondTempPg::IDC_CONSTANT), "298.15") << name;
            EXPECT_EQ(enabled(t, CNaviCondTempPg::IDC_TWO_STAGE_MODE), npt) << name;
            fromSummary(W::kPressure);
            for (UINT id : {UINT(CNaviCondTempPg::IDC_CONSTANT_MODE), UINT(CNaviCondTempPg::IDC_CONSTANT)})
                EXPECT_EQ(enabled(w.m_pressPage, id), npt) << name << ", pressure control " << id;
            fromSummary(W::kOthers);
            for (UINT id : {UINT(CNaviCondOthersPg::IDC_SHAPE), 1214u, 1215u})
                EXPECT_EQ(enabled(w.m_others, id), npt) << name << ", cell shape " << id;
            if (npt) {
                EXPECT_EQ(w.m_others.IsDlgButtonChecked(1214), BST_CHECKED) << "the cell held cubic";
            }
            fromSummary(W::kEnsemble);
            EXPECT_EQ(w.m_ensemble.IsDlgButtonChecked(npt ? 1244 : 1241), BST_CHECKED) << name;
        }
        Click(w, IDOK);
    });
    ASSERT_EQ(wizard.DoModal(), IDOK);
    EXPECT_EQ(doc.GetEnsemble(), 0);
    EXPECT_EQ(doc.m_tempControl, 0);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.15);
    KesEnv::ResetToDefaults();
}
