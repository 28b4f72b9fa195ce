/*
 * Edits the materials that molecule kinds are drawn with, and keeps each in a material file under
 * the name of the kind. Choosing a kind, a preset button or a user material just fills the edit
 * boxes; nothing is written until Apply or OK. Apply reads the boxes through the data exchange
 * into the dialog's members, writes the file from them and makes the view draw with materials. The
 * second dialog lists the material files found in the material folder and hands its values back
 * through its own members.
 */
#include "VeltWD/EditLightingDlg.h"
#include "MaterialEdits.h"
#include "Messages.h"
#include "VeltWD/SystemView.h"
#include "VeltDB/DbMolCrystal.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace velt::base;
using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;
namespace fs = std::filesystem;

enum : UINT { IDS_NAME_REFUSED = 40105, IDS_WRITE_FAILED = 40106 };

// A preset has one alpha value, which is given to all three of its colours when it is loaded into
// the boxes.
struct Preset {
    float ambient[3], diffuse[3], specular[3], alpha, shininess;
    const char* caption;
};

// The position in this table is the offset of the preset's button id from IDC_FIRST_PRESET, so
// reordering rows moves buttons and materials together. The registration below reads 20 entries.
const Preset kPresetTable[CEditLightingDlg::kPresets] = {
    {{0.329412f, 0.223529f, 0.027451f},
     {0.780392f, 0.568627f, 0.113725f},
     {0.992157f, 0.941176f, 0.807843f},
     1,
     27.8974f,
     "Brass"},
    {{0.2125f, 0.1275f, 0.054f}, {0.714f, 0.4284f, 0.18144f}, {0.393548f, 0.271906f, 0.166721f}, 1, 25.6f, "Bronze"},
    {{0.25f, 0.148f, 0.06475f},
     {0.4f, 0.2368f, 0.1036f},
     {0.774597f, 0.458561f, 0.200621f},
     1,
     76.8f,
     "Polished bronze"},
    {{0.25f, 0.25f, 0.25f}, {0.4f, 0.4f, 0.4f}, {0.774597f, 0.774597f, 0.774597f}, 1, 76.8f, "Chrome"},
    {{0.19125f, 0.0735f, 0.0225f}, {0.7038f, 0.27048f, 0.0828f}, {0.256777f, 0.137622f, 0.086014f}, 1, 12.8f, "Copper"},
    {{0.2295f, 0.08825f, 0.0275f},
     {0.5508f, 0.2118f, 0.066f},
     {0.580594f, 0.223257f, 0.06957f},
     1,
     51.2f,
     "Polished copper"},
    {{0.24725f, 0.1995f, 0.0745f}, {0.75164f, 0.60648f, 0.22648f}, {0.628281f, 0.555802f, 0.366065f}, 1, 83.2f, "Gold"},
    {{0.24725f, 0.2245f, 0.0645f},
     {0.34615f, 0.3143f, 0.0903f},
     {0.797357f, 0.723991f, 0.208006f},
     1,
     83.2f,
     "Polished gold"},
    {{0.105882f, 0.058824f, 0.113725f},
     {0.427451f, 0.470588f, 0.541176f},
     {0.333333f, 0.333333f, 0.521569f},
     1,
     9.84615f,
     "Pewter"},
    {{0.19225f, 0.19225f, 0.19225f},
     {0.50754f, 0.50754f, 0.50754f},
     {0.508273f, 0.508273f, 0.508273f},
     1,
     51.2f,
     "Silver"},
    {{0.23125f, 0.23125f, 0.23125f},
     {0.2775f, 0.2775f, 0.2775f},
     {0.773911f, 0.773911f, 0.773911f},
     1,
     89.6f,
     "Polished silver"},
    {{0.0215f, 0.1745f, 0.0215f}, {0.07568f, 0.61424f, 0.07568f}, {0.633f, 0.727811f, 0.633f}, 0.55f, 76.8f, "Emerald"},
    {{0.135f, 0.2225f, 0.1575f}, {0.54f, 0.89f, 0.63f}, {0.316228f, 0.316228f, 0.316228f}, 0.95f, 12.8f, "Jade"},
    {{0.05375f, 0.05f, 0.06625f},
     {0.18275f, 0.17f, 0.22525f},
     {0.332741f, 0.328634f, 0.346435f},
     0.82f,
     38.4f,
     "Obsidian"},
    {{0.25f, 0.20725f, 0.20725f}, {1, 0.829f, 0.829f}, {0.296648f, 0.296648f, 0.296648f}, 0.922f, 11.264f, "Pearl"},
    {{0.1745f, 0.01175f, 0.01175f},
     {0.61424f, 0.04136f, 0.04136f},
     {0.727811f, 0.626959f, 0.626959f},
     0.55f,
     76.8f,
     "Ruby"},
    {{0.1f, 0.18725f, 0.1745f},
     {0.396f, 0.74151f, 0.69102f},
     {0.297254f, 0.30829f, 0.306678f},
     0.8f,
     12.8f,
     "Turquoise"},
    {{0, 0, 0}, {0.01f, 0.01f, 0.01f}, {0.5f, 0.5f, 0.5f}, 1, 32, "Black plastic"},
    {{0.02f, 0.02f, 0.02f}, {0.01f, 0.01f, 0.01f}, {0.4f, 0.4f, 0.4f}, 1, 10, "Black rubber"},
    {{0.23125f, 0.23125f, 0.23125f}, {0.2775f, 0.2775f, 0.2775f}, {0.773911f, 0.773911f, 0.773911f}, 1, 10, "Default"},
};

const bool registeredEditLightingDlg = [] {
    using C = CEditLightingDlg;
    std::vector<std::vector<DlgItem>> presets;
    for (int row = 0; row < 5; ++row) {
        std::vector<DlgItem> r;
        for (int col = 0; col < 4; ++col) {
            // Row 2, column 3 gives 2 * 4 + 3 = 11, the button for Emerald. OnCommand gets the
            // same 11 back by subtracting IDC_FIRST_PRESET from the id.
            int n = row * 4 + col;
            r.push_back({static_cast<UINT>(C::IDC_FIRST_PRESET + n), Ctl::Button, kPresetTable[n].caption, 0, {}, 110});
        }
        presets.push_back(r);
    }
    presets.push_back({{C::IDC_USER, Ctl::Button, "User materials..."}});
    std::vector<std::vector<DlgItem>> rows = {{{0, Ctl::Static, "Molecule kind:"}},
                                              {{C::IDC_KINDS, Ctl::List, "", 0, {}, 200, 80}},
                                              {{0, Ctl::Group, "Material", 0, material::EditRows()}},
                                              {{0, Ctl::Group, "Start from", 0, presets}},
                                              {{0, Ctl::Stretch},
                                               {IDOK, Ctl::DefButton, "OK"},
                                               {IDCANCEL, Ctl::Button, "Cancel"},
                                               {C::IDC_APPLY, Ctl::Button, "&Apply"}}};
    platform::ui::RegisterDialogTemplate("VeltWD", {C::IDD, "Materials", false, rows});

    using U = CEditLightUserDlg;
    platform::ui::RegisterDialogTemplate(
        "VeltWD",
        {U::IDD,
         "User Materials",
         false,
         {{{U::IDC_FILES, Ctl::List, "", 0, {}, 200, 100}},
          {{0, Ctl::Group, "Material", 0, material::EditRows()}},
          {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});
    return true;
}();

// Packs a dialog's plain members into the form that the material helpers take. The copy takes the
// size of the target, so the array must have the same layout: three colours of four floats.
material::Values ValuesOf(const float v[3][4], float shininess)
{
    material::Values r;
    std::memcpy(r.c, v, sizeof r.c);
    r.shininess = shininess;
    return r;
}

} // namespace

CEditLightingDlg::CEditLightingDlg(SystemView* view) : CDialog(IDD, nullptr), m_view(view)
{
}

// Changes the edit boxes alone. The members follow when the boxes are next read, so a preset can
// be tried and dropped again.
void CEditLightingDlg::SetEditBox(Color4V a, Color4V d, Color4V s, float shininess)
{
    MaterialEnv m;
    m.m_ambient = a;
    m.m_diffuse = d;
    m.m_specular = s;
    m.m_shininess = shininess;
    material::Show(*this, material::Values::Of(m));
}

void CEditLightingDlg::ReadMaterial(const char* name)
{
    // A kind without a file of its own shows the default material.
    MaterialEnv m;
    m.ReadMaterial(name);
    SetEditBox(m.m_ambient, m.m_diffuse, m.m_specular, m.m_shininess);
}

int CEditLightingDlg::WriteMaterial(const char* name)
{
    // Works from the members, not from the boxes, so UpdateData must have succeeded before this is
    // called.
    MaterialEnv m = ValuesOf(m_values, m_shininess).ToMaterial();
    return m.WriteMaterial(name);
}

BOOL CEditLightingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Gives the boxes content even when there is no system and so no kind whose material could be
    // read.
    material::Show(*this, ValuesOf(m_values, m_shininess));
    auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
    list->ResetContent();
    if (DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr)
        for (int i = 0; i < system->GetMolTypeCount(); ++i)
            list->AddString(*system->GetMolTypeAt(i));
    // Without a kind there is nothing to write a material for.
    GetDlgItem(IDC_APPLY)->EnableWindow(list->GetCount() > 0);
    if (list->GetCount() > 0) {
        // Setting the selection from code sends no notification, so the handler is called by hand
        // to load the first kind's material.
        list->SetCurSel(0);
        OnCommand(IDC_KINDS, LBN_SELCHANGE);
    }
    return TRUE;
}

void CEditLightingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The exchange only reads here. The boxes are filled by material::Show, so an update towards
    // the controls leaves them untouched.
    if (!dx->m_bSaveAndValidate)
        return;
    auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
    // Cleared first, so that without a selection the name is empty and Apply writes nothing.
    m_strName.Empty();
    if (int i = list->GetCurSel(); i != LB_ERR)
        list->GetText(i, m_strName);
    material::Values v;
    material::Exchange(dx, v);
    // The members are replaced together once the whole exchange has passed; a bad entry leaves the
    // previous values intact.
    if (!dx->failed) {
        std::memcpy(m_values, v.c, sizeof m_values);
        m_shininess = v.shininess;
    }
}

// Returns 0 when the dialog must stay open because of a bad entry, a refused name or a failed
// write. Having nothing to write counts as success, so OK can still close the dialog.
int CEditLightingDlg::Apply()
{
    // Without a kind there is nothing to write.
    if (GetDlgItemAs<CListBox>(IDC_KINDS)->GetCount() == 0)
        return 1;
    if (!UpdateData(TRUE))
        return 0;
    if (m_strName.IsEmpty())
        return 1;
    // An empty path means that the kind's name cannot serve as a file name, so this is reported
    // apart from a failed write.
    if (MaterialEnv::GetPath(m_strName).IsEmpty()) {
        VwdMessage(IDS_NAME_REFUSED, {m_strName.str()});
        return 0;
    }
    if (!WriteMaterial(m_strName)) {
        VwdMessage(IDS_WRITE_FAILED, {m_strName.str()});
        return 0;
    }
    if (m_view) {
        // Materials are switched on, as otherwise the new file would have no visible effect in a
        // view that draws without them.
        m_view->EnableMaterial(1);
        m_view->Redraw();
    }
    return 1;
}

void CEditLightingDlg::OnOK()
{
    // Closes directly, since Apply has already done the data exchange.
    if (Apply())
        EndDialog(IDOK);
}

BOOL CEditLightingDlg::OnCommand(UINT id, UINT code)
{
    // Loading another kind overwrites the boxes; edits that were not applied to the previous kind
    // are dropped.
    if (id == IDC_KINDS && code == LBN_SELCHANGE) {
        auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
        if (int i = list->GetCurSel(); i != LB_ERR) {
            CString name;
            list->GetText(i, name);
            ReadMaterial(name);
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(id, code);
    // The half-open range matches the ids given out at registration, so the offset is a valid
    // index into the preset table.
    if (id >= IDC_FIRST_PRESET && id < IDC_FIRST_PRESET + kPresets) {
        const Preset& p = kPresetTable[id - IDC_FIRST_PRESET];
        SetEditBox(Color4V(p.ambient[0], p.ambient[1], p.ambient[2], p.alpha),
                   Color4V(p.diffuse[0], p.diffuse[1], p.diffuse[2], p.alpha),
                   Color4V(p.specular[0], p.specular[1], p.specular[2], p.alpha), p.shininess);
        return TRUE;
    }
    if (id == IDC_USER) {
        CEditLightUserDlg user(this);
        // The user dialog's members were filled by its own exchange on OK. They go into the boxes
        // here and still need Apply or OK to be written.
        if (user.DoModal() == IDOK)
            material::Show(*this, ValuesOf(user.m_values, user.m_shininess));
        return TRUE;
    }
    if (id == IDC_APPLY) {
        Apply();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

CEditLightUserDlg::CEditLightUserDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CEditLightUserDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The boxes show the initial values until a file is selected, and keep them when the folder
    // has none.
    material::Show(*this, ValuesOf(m_values, m_shininess));
    auto* list = GetDlgItemAs<CListBox>(IDC_FILES);
    list->ResetContent();
    // Material files by name; the tail in any case.
    std::vector<std::string> titles;
    std::error_code ec;
    // The error code forms avoid exceptions: a missing folder gives an empty list, and a failure
    // while advancing ends the loop with the names found so far.
    for (fs::directory_iterator it(MaterialEnv::GetFolder().str(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // The character is taken as unsigned because tolower is undefined for negative values,
        // which bytes of non-ASCII names can have.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".ini" && it->is_regular_file(ec))
            titles.push_back(it->path().stem().string());
    }
    // A directory is listed in no particular order, so the names are sorted. The comparison is by
    // bytes and puts capitals before small letters.
    std::sort(titles.begin(), titles.end());
    for (const std::string& t : titles)
        list->AddString(t.c_str());
    if (list->GetCount() > 0) {
        list->SetCurSel(0);
        // Needed because SetCurSel from code does not raise the LBN_SELCHANGE that OnCommand waits
        // for.
        ShowSelected();
    }
    return TRUE;
}

void CEditLightUserDlg::ShowSelected()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_FILES);
    int i = list->GetCurSel();
    // Without a selection the boxes keep their content.
    if (i == LB_ERR)
        return;
    CString name;
    list->GetText(i, name);
    MaterialEnv m;
    m.ReadMaterial(name);
    material::Show(*this, material::Values::Of(m));
}

void CEditLightUserDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    material::Values v;
    material::Exchange(dx, v);
    // The helper runs in both directions, but the members may change only when reading without a
    // failure; otherwise an update of the controls would overwrite them.
    if (dx->m_bSaveAndValidate && !dx->failed) {
        std::memcpy(m_values, v.c, sizeof m_values);
        m_shininess = v.shininess;
    }
}

BOOL CEditLightUserDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_FILES && code == LBN_SELCHANGE) {
        ShowSelected();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::wd
