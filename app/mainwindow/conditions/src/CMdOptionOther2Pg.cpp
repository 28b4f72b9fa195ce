/*
 * Lets the user edit a 3x3 field tensor and thirteen more external field values kept by the
 * document. They are loaded into m_tensor and m_values, pass through DoDataExchange to the edits
 * and back, and return to the document in OnApply. While the user types, OnCommand copies the
 * lower triangle of the tensor to the upper one.
 */
#include "VeltConditions/CMdOptionOther2Pg.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdOptionOther2Pg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionOther2Pg::IDD,
     "External Fields",
     true,
     {{{0,
        Ctl::Group,
        "Field tensor (this engine runs only zeros)",
        0,
        {{{1185, Ctl::Edit}, {1186, Ctl::Edit}, {1187, Ctl::Edit}},
         {{1188, Ctl::Edit}, {1189, Ctl::Edit}, {1190, Ctl::Edit}},
         {{1191, Ctl::Edit}, {1192, Ctl::Edit}, {1193, Ctl::Edit}}}}},
      {{0, Ctl::Static, "Electric field x, y, z [V/A]:"}, {1059, Ctl::Edit}, {1060, Ctl::Edit}, {1061, Ctl::Edit}},
      {{0, Ctl::Static, "Gravity x, y, z [m/s2]:"}, {1073, Ctl::Edit}, {1075, Ctl::Edit}, {1077, Ctl::Edit}},
      {{0, Ctl::Static, "Magnetic field x, y, z [T] (this engine runs only 0):"}, {1079, Ctl::Edit}, {1081, Ctl::Edit}, {1083, Ctl::Edit}},
      {{0, Ctl::Static, "Confinement (this engine runs only 0):"},
       {1085, Ctl::Edit},
       {1087, Ctl::Edit},
       {1089, Ctl::Edit},
       {1091, Ctl::Edit}}}});

} // namespace

// The order ties each edit to its slot in m_values: 1059 is slot 0, 1073 is slot 3 and 1091 is
// slot 12. The ids have gaps, so they cannot be computed from the index.
const UINT CMdOptionOther2Pg::kValueIds[13] = {1059, 1060, 1061, 1073, 1075, 1077, 1079,
                                               1081, 1083, 1085, 1087, 1089, 1091};

CMdOptionOther2Pg::CMdOptionOther2Pg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionOther2Pg::LoadFromDocument()
{
    m_doc->GetExternalFields(m_tensor, m_values);
}

void CMdOptionOther2Pg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    // The tensor is filled row by row, so i = 5 is m_tensor[1][2]. This needs nine consecutive
    // edit ids from IDC_TENSOR on.
    for (UINT i = 0; i < 9; ++i)
        DDX_Text(dx, IDC_TENSOR + i, m_tensor[i / 3][i % 3]);
    for (int i = 0; i < 13; ++i)
        DDX_Text(dx, kValueIds[i], m_values[i]);
}

BOOL CMdOptionOther2Pg::OnCommand(UINT id, UINT code)
{
    if (!m_quiet && code == EN_CHANGE) {
        // The tensor is symmetric: what is typed below the diagonal is
        // copied above it.
        UINT mirror = 0;
        if (id == 1188)
            mirror = 1186;
        else if (id == 1191)
            mirror = 1187;
        else if (id == 1192)
            mirror = 1190;
        // Even if this raises EN_CHANGE for the mirror edit, 1186, 1187 and 1190 have no mirror
        // themselves, so the copying ends there.
        if (mirror)
            SetDlgItemText(mirror, GetDlgItemText(id));
    }
    return CMdOptionPage::OnCommand(id, code);
}

BOOL CMdOptionOther2Pg::OnApply()
{
    if (!m_bModified)
        return TRUE;
    m_doc->SetExternalFields(m_tensor, m_values);
    m_bModified = FALSE;
    if (m_viewRefresh)
        m_viewRefresh();
    return TRUE;
}

} // namespace velt::cond
