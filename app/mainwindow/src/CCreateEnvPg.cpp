#include "CCreateEnvPg.h"
#include "CToolOptionDlg.h"

#include "VeltBS/DirBrowser.h"
#include "VeltDB/KesEnv.h"
#include "VeltWD/SuperDlgDlg.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <filesystem>

using namespace velt::db;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

constexpr UINT kNotAbsolute = 500;
constexpr char kAltFolderName[] = "BVQL";

const bool registeredCreateEnvPg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CCreateEnvPg::IDD,
     "Private folder",
     true,
     {{{0, Ctl::Static, "Your own data, molecules, templates and results are kept in this folder:"}},
      {{CCreateEnvPg::IDC_FOLDER, Ctl::Edit, "", 0, {}, 360}, {CCreateEnvPg::IDC_BROWSE, Ctl::Button, "&Browse..."}},
      {{0, Ctl::Static, "It holds these folders:"}},
      {{0, Ctl::Static, "MD inputs"},
       {1177, Ctl::Edit, "", 0, {}, 140},
       {0, Ctl::Static, "Molecules"},
       {1178, Ctl::Edit, "", 0, {}, 140}},
      {{0, Ctl::Static, "Crystals"},
       {1181, Ctl::Edit, "", 0, {}, 140},
       {0, Ctl::Static, "Potentials"},
       {1182, Ctl::Edit, "", 0, {}, 140}},
      {{0, Ctl::Static, "Analyses"},
       {1183, Ctl::Edit, "", 0, {}, 140},
       {0, Ctl::Static, "Polymers"},
       {1179, Ctl::Edit, "", 0, {}, 140}},
      {{0, Ctl::Static, "System templates"},
       {1180, Ctl::Edit, "", 0, {}, 140},
       {0, Ctl::Static, "Condition templates"},
       {1184, Ctl::Edit, "", 0, {}, 140}},
      {{0, Ctl::Static, "Materials"}, {1185, Ctl::Edit, "", 0, {}, 140}, {0, Ctl::Stretch}}}});

} // namespace

CCreateEnvPg::CCreateEnvPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
    (void)registeredCreateEnvPg;
    for (int i = 0; i < kNames; ++i)
        m_strNames[static_cast<size_t>(i)] = KesEnv::GetDefaultDirName(kNameKinds[static_cast<size_t>(i)]);
}

BOOL CCreateEnvPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    if (!m_strFolder.IsEmpty())
        SetDlgItemText(IDC_FOLDER, m_strFolder);
    for (int i = 0; i < kNames; ++i) {
        const UINT id = kNameControls[static_cast<size_t>(i)];
        SetDlgItemText(id, m_strNames[static_cast<size_t>(i)]);
        // The tree always takes these names: they are shown, not edited.
        if (auto* edit = GetDlgItemAs<CEdit>(id))
            edit->SetReadOnly(TRUE);
    }
    return TRUE;
}

BOOL CCreateEnvPg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        CString start;
        GetDlgItemText(IDC_FOLDER, start);
        velt::base::DirBrowser browser(0, 1, 0);
        if (browser.GetFolder(platform::LoadResourceString(IDS_BROWSE_TITLE), this, nullptr, start))
            SetDlgItemText(IDC_FOLDER, browser.folder);
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

int CCreateEnvPg::UpdateDataEx(int save)
{
    if (!save)
        return 1;
    CString text;
    GetDlgItemText(IDC_FOLDER, text);
    const int check = CheckPrivateFolderText(text);
    if (check < 0)
        AfxMessageBox(kNotAbsolute, MB_OK | MB_ICONEXCLAMATION);
    if (check <= 0)
        return 0;
    m_strFolder = text;
    return 1;
}

CString ProposedPrivateFolder(int status, const CString& registered, BOOL altTitle)
{
    if (status == KesEnv::DIR_MISSING && !registered.IsEmpty())
        return registered;
    const CString def = KesEnv::GetDefaultPrivateDir();
    if (!altTitle)
        return def;
    return CString((std::filesystem::path(def.str()).parent_path() / kAltFolderName).string().c_str());
}

bool AskForPrivateEnvironment(BOOL altTitle)
{
    CString folder;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetPrivateEnv(folder, status);
    if (status == KesEnv::DIR_OK)
        return true;
    if (status == KesEnv::DIR_OLD_VALUE) {
        KesEnv::SetPrivateEnv(folder, TRUE);
        return true;
    }
    velt::wd::CSuperDlgDlg frame;
    frame.SetDialogTitle(platform::LoadResourceString(CCreateEnvPg::IDS_FRAME_TITLE));
    CCreateEnvPg page;
    page.SetPage(0, platform::LoadResourceString(CCreateEnvPg::IDS_PAGE_TITLE),
                 platform::LoadResourceString(CCreateEnvPg::IDS_PAGE_LABEL), CString());
    page.m_strFolder = ProposedPrivateFolder(status, folder, altTitle);
    frame.InsertPage(&page, CCreateEnvPg::IDD);
    // A folder that cannot be made is said so (which folder, and why), and
    // the user chooses again or cancels.
    for (;;) {
        const bool ok = frame.DoModal() == IDOK;
        page.DestroyWindow();
        if (!ok)
            return false;
        if (KesEnv::SetPrivateEnv(page.m_strFolder, TRUE))
            return true;
    }
}

} // namespace velt::mainwin
