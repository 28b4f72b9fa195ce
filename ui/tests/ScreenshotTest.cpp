// Pictures of the dialogs for a look at their layouts: with VELT_SCREENSHOTS
// set to a folder, each dialog is saved there as a PNG.
#include "DialogTestSupport.h"
#include "FakeSystemView.h"
#include "VeltWD/EditDelAroundDlg.h"
#include "VeltWD/EditExtendCellDlg.h"
#include "VeltWD/EditImageCellDlg.h"
#include "VeltWD/EditLightingDlg.h"
#include "VeltWD/EditMirrorDlg.h"
#include "VeltWD/EditSymmetryDlg.h"
#include "VeltWD/InsertAtomMolDlg.h"
#include "VeltWD/ParmPropertySheet.h"
#include "VeltWD/PasteSpecialDlg.h"
#include "VeltWD/PeriodicTableDlg.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/PropertyCellDlg.h"
#include "VeltWD/PropertyChargeDlg.h"
#include "VeltWD/PropertyCompAttrPg.h"
#include "VeltWD/PropertyCompDlg.h"
#include "VeltWD/PropertyCompGenPg.h"
#include "VeltWD/SaveMolDlg.h"
#include "VeltWD/SelEachCompDlg.h"
#include "VeltWD/ViewCompDlg.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"

#include <QPixmap>

#include <cstdlib>

using namespace velt::wd;
using namespace velt::db;
using namespace wd_test;

TEST_F(DialogTest, ScreenshotsOfTheDialogs)
{
    const char* folder = std::getenv("VELT_SCREENSHOTS");
    if (!folder)
        GTEST_SKIP() << "VELT_SCREENSHOTS is not set";
    FakeSystemView view;
    FillWaterArgon(view.system);
    auto shoot = [&](CWnd& w, const char* name) {
        EXPECT_TRUE(w.GetWidget()->grab().save(QString("%1/%2.png").arg(folder, name))) << name;
    };
    auto modal = [&](auto& dlg, const char* name) {
        platform::ui::SetModalDriver([&](CWnd& w) {
            if (&w == &dlg)
                shoot(w, name);
        });
        dlg.DoModal();
        platform::ui::SetModalDriver(nullptr);
    };
    {
        CPeriodicTableDlg d;
        modal(d, "501-periodic");
    }
    {
        CPreferenceDlg d;
        modal(d, "612-colours");
    }
    {
        CPasteSpecialDlg d;
        modal(d, "605-paste");
    }
    {
        CSaveMolDlg d;
        modal(d, "601-savemol");
    }
    {
        CSelEachCompDlg d(&view);
        modal(d, "602-kind");
    }
    {
        CPropertyCellDlg d(&view);
        modal(d, "515-cell");
    }
    {
        CPropertyCompDlg d;
        d.m_nMolecules = 1;
        modal(d, "514-comp");
    }
    {
        CPropertyChargeDlg d;
        modal(d, "603-charge");
    }
    {
        CProp_ATOM_dlg d;
        d.m_color = 0x0000FF;
        modal(d, "805-atomkind");
    }
    {
        CProp_BOND_dlg d;
        d.m_color = 0x00FF00;
        modal(d, "806-bondkind");
    }
    {
        CEditLightingDlg d(&view);
        modal(d, "511-materials");
    }
    {
        CEditLightUserDlg d;
        modal(d, "807-usermaterials");
    }
    {
        CEditExtendCellDlg d(&view);
        modal(d, "812-extend");
    }
    {
        CEditImageCellDlg d(&view);
        modal(d, "808-images");
    }
    {
        CEditMirrorDlg d;
        modal(d, "510-mirror");
    }
    {
        CEditSymmetryDlg d(&view);
        modal(d, "507-repeat");
    }
    {
        CEditDelAroundDlg d;
        modal(d, "606-delaround");
    }
    {
        CViewCompDlg d(&view);
        modal(d, "508-components");
    }
    {
        CInsertAtomMolDlg d(&view);
        modal(d, "506-insert");
    }
    {
        CPropertySheet sheet("Properties");
        CPropertyCompGenPg general;
        CPropertyCompAttrPg attr;
        general.m_nMolecules = 1;
        attr.m_bEnabled = 1;
        sheet.AddPage(&general);
        sheet.AddPage(&attr);
        platform::ui::SetModalDriver([&](CWnd&) {
            shoot(sheet, "610-general");
            sheet.SetActivePage(1);
            shoot(sheet, "611-attribute");
        });
        sheet.DoModal();
    }
    {
        KesEnv::ResetToDefaults();
        TblAtom::Reset();
        CParmPropertySheet sheet(CParmPropertySheet::IDS_CAPTION, &view);
        platform::ui::SetModalDriver([&](CWnd&) {
            const char* names[] = {"800-atoms", "801-bonds", "803-lights", "802-folders", "804-other"};
            for (int i = 0; i < 5; ++i) {
                sheet.SetActivePage(i);
                shoot(sheet, names[i]);
            }
        });
        sheet.DoModal();
    }
    platform::ui::SetModalDriver(nullptr);
}
