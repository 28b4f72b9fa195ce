// The output-file dialog's name proposal and its checks, and the More
// dialogs' sliders and direction fields.
#include "frontend/FrontEndDialogs.h"

#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <fstream>

using namespace velt::frontend;

namespace frontend_dialogs_test {

class FrontEndDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::ui::EnsureApplication();
        RegisterFrontEndTemplates(kPairKind);
        RegisterFrontEndTemplates(kDriftKind);
    }
    void TearDown() override { platform::ui::SetModalDriver(nullptr); }
    void Touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& r : boxes.Shown())
            t.push_back(r.text.str());
        return t;
    }
    static QSlider* Slider(CWnd& w, UINT id) { return qobject_cast<QSlider*>(w.GetDlgItem(id)->GetWidget()); }

    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::string dir = env.Root();
};

TEST_F(FrontEndDialogs, ProposesTheFirstNameWhoseResultsAreNotAllThere)
{
    Touch("run10000.par");
    Touch("run10000.rin");
    Touch("run10001.par");
    Touch("run10000.msd");
    EXPECT_EQ("run10001", COutFileDlg::ProposeName(kPairKind, dir, "run1"));
    EXPECT_EQ("run10001", COutFileDlg::ProposeName(kDriftKind, dir, "run1"));
    EXPECT_EQ("a0000", COutFileDlg::ProposeName(kPairKind, dir, "a"));

    COutFileDlg dlg(kPairKind, dir, "run1");
    platform::ui::SetModalDriver([](CWnd& w) {
        EXPECT_EQ("run10001", w.GetDlgItemText(IDC_OUTPUT_NAME).str());
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

TEST_F(FrontEndDialogs, OutputNameMustBeGivenAndAnExistingResultConfirmed)
{
    Touch("only.rin");
    COutFileDlg dlg(kPairKind, dir, "only");
    platform::ui::SetModalDriver([this](CWnd& w) {
        auto& d = dynamic_cast<COutFileDlg&>(w);
        d.SetDlgItemText(IDC_OUTPUT_NAME, "");
        d.OnOK();
        EXPECT_EQ(std::vector<std::string> {kSpecifyName}, Texts());
        // The question names the .par file, though only the .rin exists;
        // No keeps the dialog.
        d.SetDlgItemText(IDC_OUTPUT_NAME, "only");
        boxes.Answer(IDNO);
        d.OnOK();
        boxes.Answer(IDYES);
        d.OnOK();
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    const std::vector<std::string> asked(2, "Overwrite " + dir + "/only.par?");
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(asked, std::vector<std::string>(texts.begin() + 1, texts.end()));
    EXPECT_EQ((std::vector<std::string> {"only.par", "only.rin"}), dlg.m_resultNames);
    EXPECT_EQ((std::vector<std::string> {dir + "/only.par", dir + "/only.rin"}), dlg.m_resultPaths);
}

TEST_F(FrontEndDialogs, PairMoreWithoutAFrameRangeHasAnEmptyIntervalSlider)
{
    CPairMoreDlg dlg;
    dlg.SetTemplateModule("pair");
    dlg.m_maximum = 0;
    dlg.m_interval = 0;
    dlg.m_rMax = 12;
    dlg.m_deltaR = 0.05;
    platform::ui::SetModalDriver([](CWnd& w) {
        QSlider* s = Slider(w, CPairMoreDlg::IDC_INTERVAL_SLIDER);
        EXPECT_EQ(0, s->minimum());
        EXPECT_EQ(0, s->maximum());
        EXPECT_EQ("0", w.GetDlgItemText(CPairMoreDlg::IDC_INTERVAL).str());
        dynamic_cast<CDialog&>(w).OnOK();
    });
    ASSERT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0, dlg.m_interval);
    EXPECT_DOUBLE_EQ(12.0, dlg.m_rMax);
}

TEST_F(FrontEndDialogs, DriftMoreEnablesTheDirectionOnlyAlongIt)
{
    for (int mode : {0, 1}) {
        CDriftMoreDlg dlg;
        dlg.SetTemplateModule("drift");
        dlg.m_mode = mode;
        dlg.m_samplingMax = 9;
        dlg.m_originIntervalMax = 8;
        dlg.m_originCountMax = 9;
        dlg.m_dirX = 1.5;
        platform::ui::SetModalDriver([mode](CWnd& w) {
            EXPECT_EQ(mode == 0, bool(w.GetDlgItem(CDriftMoreDlg::IDC_DIR_X)->IsWindowEnabled())) << mode;
            EXPECT_EQ("1.500000", w.GetDlgItemText(CDriftMoreDlg::IDC_DIR_X).str());
            EXPECT_EQ(8, Slider(w, CDriftMoreDlg::IDC_ORIGIN_INTERVAL_SLIDER)->maximum());
            // The buttons switch the fields.
            w.OnCommand(CDriftMoreDlg::IDC_ALL, 0);
            EXPECT_FALSE(w.GetDlgItem(CDriftMoreDlg::IDC_DIR_Y)->IsWindowEnabled());
            w.OnCommand(CDriftMoreDlg::IDC_ALONG, 0);
            EXPECT_TRUE(w.GetDlgItem(CDriftMoreDlg::IDC_DIR_Y)->IsWindowEnabled());
        });
        dlg.DoModal();
    }
}

} // namespace frontend_dialogs_test
