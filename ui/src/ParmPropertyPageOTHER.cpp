#include "VeltWD/ParmPropertyPageOTHER.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"
#include "platform/NumericLocale.h"
#include "platform/ui/DataValidation.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredParmPropertyPageOTHER = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CParmPropertyPageOTHER::IDD,
     "Other",
     true,
     {{{0, Ctl::Static, "Sphere slices (4 to 1024):"},
       {CParmPropertyPageOTHER::IDC_SLICES, Ctl::Edit, "", 0, {}, 100},
       {0, Ctl::Stretch}},
      {{0, Ctl::Static, "Atom radius scale:"}, {CParmPropertyPageOTHER::IDC_SCALE, Ctl::Edit}, {0, Ctl::Stretch}},
      {{0, Ctl::Stretch}}}});

} // namespace

void CParmPropertyPageOTHER::GetValues()
{
    if (!GetWidget())
        return;
    Loading loading(m_bLoading);
    m_nSlices = KesEnv::GetSphereSlices();
    m_dRadiusScale = TblAtom::GetRadiusScale();
    SetDlgItemText(IDC_SLICES, platform::FormatC("%d", m_nSlices).c_str());
    SetDlgItemText(IDC_SCALE, platform::FormatC("%g", m_dRadiusScale).c_str());
}

void CParmPropertyPageOTHER::SetValues()
{
    if (!m_bModified)
        return;
    KesEnv::SetSphereSlices(m_nSlices);
    TblAtom::SetRadiusScale(m_dRadiusScale);
}

void CParmPropertyPageOTHER::DoDataExchange(CDataExchange* dx)
{
    CParmPropertyPage::DoDataExchange(dx);
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, IDC_SCALE, m_dRadiusScale);
    DDX_Text(dx, IDC_SLICES, m_nSlices);
    DDV_MinMaxInt(dx, IDC_SLICES, m_nSlices, 4, 1024);
}

BOOL CParmPropertyPageOTHER::OnCommand(UINT id, UINT code)
{
    if ((id == IDC_SLICES || id == IDC_SCALE) && code == EN_CHANGE) {
        if (!m_bLoading)
            SetModified(1);
        return TRUE;
    }
    return CParmPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
