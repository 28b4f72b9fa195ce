// The potential assignment sheet (command 32818), the physical properties
// (command 33025) and the navigator's potential wizard, over the view's
// document and molecule viewer.
#include "AppSettings.h"
#include "CZepApp.h"
#include "CZepView.h"
#include "CommandHandlers.h"

#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefieldDialogs/CAssignPotDlg.h"
#include "VeltForcefieldDialogs/CPhysicalProperties.h"
#include "VeltForcefieldDialogs/CPotInterModDlg.h"
#include "VeltWD/GcDlg.h"
#include "platform/Resources.h"

namespace velt::mainwin {

namespace {

constexpr UINT kStrViewerTitle = 5312;

velt::ffdlg::PotPageContext PageContext(CZepView& view)
{
    velt::ffdlg::PotPageContext c;
    c.doc = view.GetDocument();
    c.viewWindow = &view;
    c.redraw = [&view] {
        view.Init();
        view.Draw();
    };
    c.runViewer = [&view](const velt::db::DbMolecule& shown, velt::db::DbMolecule& result) {
        velt::wd::CGcDlg* viewer = view.GetMolViewer();
        const auto* mol = dynamic_cast<const velt::db::KesDbMolecule*>(&shown);
        if (!viewer || !mol || !view.GetDocument())
            return false;
        viewer->m_dbMol = *mol;
        double h[3][3];
        view.GetDocument()->GetSystem().GetHmatrix(h);
        viewer->m_dbMol.Transform(h);
        viewer->m_dbMol.SetEulerAngle(0.0, 0.0, 0.0);
        viewer->CreateGcMol();
        viewer->SetGcMol();
        viewer->m_strCaption = platform::LoadResourceString(kStrViewerTitle);
        viewer->Edittable(0);
        viewer->EnableContMenu(1);
        viewer->DoModal();
        result = viewer->m_dbMol;
        return true;
    };
    return c;
}

} // namespace

void OnAssignPotentials(MainParts& p, UINT)
{
    velt::ffdlg::CAssignPotDlg sheet(PageContext(p.view), velt::ffdlg::CAssignPotDlg::kStrCaption, &p.view);
    sheet.DoModal();
}

void OnPhysicalProperties(MainParts& p, UINT)
{
    p.view.GetPhysicalProperties().DoModal();
}

void InstallPotentialSettings(CZepApp& app)
{
    // The library dialogs remember their view in the program's settings.
    // (A copy of the profile: the hook may outlive the application object.)
    const AppProfile profile = app.GetProfile();
    velt::ffdlg::LibraryViewSetting() = {
        [profile] { return profile.GetProfileInt(kSettings, "PotlibView", 0); },
        [profile](int value) { AppProfile(profile).WriteProfileInt(kSettings, "PotlibView", value); }};
}

bool RunPotentialWizard(CZepView& view)
{
    velt::ffdlg::CNaviPotDlg wizard(PageContext(view));
    return wizard.DoModal() == IDOK;
}

} // namespace velt::mainwin
