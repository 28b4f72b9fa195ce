// Screenshots of the condition dialogs for a look at their layout: run with
// VELT_SCREENSHOTS set to a folder.
#include "ConditionTestSupport.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/CMdCondScheduleDlg.h"
#include "VeltConditions/CMdOptionDlg.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/CNaviFileOpenDlg.h"
#include "VeltConditions/CSelectStepDlg.h"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>

using namespace velt::doc;
using namespace velt::cond;

TEST_F(ConditionDialogTest, ScreenshotsOfTheConditionDialogs)
{
    const char* folder = std::getenv("VELT_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "VELT_SCREENSHOTS is not set";
    auto shoot = [&](CWnd& w, const char* name) {
        EXPECT_TRUE(w.GetWidget()->window()->grab().save(QString("%1/%2.png").arg(folder, name))) << name;
    };
    CZepDoc doc;
    {
        CMdOptionDlg sheet(&doc);
        OnModal<CMdOptionDlg>([&](CMdOptionDlg& s) {
            const char* names[] = {"244-general", "203-fields", "275-trans", "261-files", "141-others"};
            for (int i = 0; i < 5; ++i) {
                s.SetActivePage(i);
                shoot(s, names[i]);
            }
            s.PressButton(IDCANCEL);
        });
        sheet.DoModal();
    }
    {
        CMdCondScheduleDlg d(&doc);
        d.m_nTotalSteps = 1000;
        OnModal<CMdCondScheduleDlg>([&](CMdCondScheduleDlg& w) { shoot(w, "281-schedule"); });
        d.DoModal();
    }
    {
        CNaviCondDlg w(&doc);
        OnModal<CNaviCondDlg>([&](CNaviCondDlg& d) {
            shoot(d, "225-wizard-summary");
            d.Select(CNaviCondDlg::kTemperature);
            shoot(d, "228-wizard-temperature");
        });
        w.DoModal();
    }
    {
        CCondTemplateDlg d;
        OnModal<CCondTemplateDlg>([&](CCondTemplateDlg& w) { shoot(w, "266-templates"); });
        d.DoModal();
    }
    {
        CSelectStepDlg d(10, 0.1f, 1.0f);
        OnModal<CSelectStepDlg>([&](CSelectStepDlg& w) { shoot(w, "173-step"); });
        d.DoModal();
    }
    {
        CNaviFileOpenDlg d;
        d.m_recentFiles = {"/data/runs/melt.zep", "/data/runs/quartz_rst001.zep"};
        OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& w) { shoot(w, "242-open"); });
        d.DoModal();
    }
}
