#include "VeltWD/ParmPropertyPageDIR.h"
#include "VeltBS/DirManager.h"
#include "VeltDB/KesEnv.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredParmPropertyPageDIR = [] {
    const char* labels[5] = {
        "Work data:", "Molecule database:", "Molecular crystal database:", "Potential library:", "Analysis:"};
    std::vector<std::vector<platform::ui::DlgItem>> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({{0, Ctl::Static, labels[i]},
                        {CParmPropertyPageDIR::kEditIds[i], Ctl::Edit, "", 0, {}, 300},
                        {CParmPropertyPageDIR::kBrowseIds[i], Ctl::Button, "Browse..."}});
    rows.push_back({{0, Ctl::Stretch}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CParmPropertyPageDIR::IDD, "Folders", true, rows});
}();

} // namespace

void CParmPropertyPageDIR::GetValues()
{
    if (!GetWidget())
        return;
    Loading loading(m_bLoading);
    for (int i = 0; i < 5; ++i) {
        m_dir[i] = KesEnv::GetInisDir(kKinds[i]);
        SetDlgItemText(kEditIds[i], m_dir[i]);
    }
}

void CParmPropertyPageDIR::SetValues()
{
    if (!m_bModified)
        return;
    for (int i = 0; i < 5; ++i)
        KesEnv::SetDir(kKinds[i], m_dir[i]);
}

BOOL CParmPropertyPageDIR::OnKillActive()
{
    for (UINT id : kEditIds)
        if (GetDlgItemText(id).IsEmpty())
            return FALSE;
    return CParmPropertyPage::OnKillActive();
}

void CParmPropertyPageDIR::DoDataExchange(CDataExchange* dx)
{
    CParmPropertyPage::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate)
        for (int i = 0; i < 5; ++i)
            DDX_Text(dx, kEditIds[i], m_dir[i]);
}

BOOL CParmPropertyPageDIR::OnCommand(UINT id, UINT code)
{
    for (int i = 0; i < 5; ++i) {
        if (id == kBrowseIds[i] && code == BN_CLICKED) {
            if (const char* folder = DirManager::SelectFolder()) {
                SetDlgItemText(kEditIds[i], folder);
                SetModified(1);
            }
            return TRUE;
        }
        if (id == kEditIds[i] && code == EN_CHANGE) {
            if (!m_bLoading)
                SetModified(1);
            return TRUE;
        }
    }
    return CParmPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
