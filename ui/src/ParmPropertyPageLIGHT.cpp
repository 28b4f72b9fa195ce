#include "VeltWD/ParmPropertyPageLIGHT.h"
#include "VeltDB/KesEnv.h"
#include "platform/NumericLocale.h"
#include "platform/ui/DataValidation.h"

#include <cstring>

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

const bool registeredParmPropertyPageLIGHT = [] {
    auto triple = [](const char* label, const UINT ids[3]) {
        return std::vector<DlgItem> {{0, Ctl::Static, label},
                                     {ids[0], Ctl::Edit, "", 0, {}, 60},
                                     {ids[1], Ctl::Edit, "", 0, {}, 60},
                                     {ids[2], Ctl::Edit, "", 0, {}, 60}};
    };
    std::vector<std::vector<DlgItem>> lights;
    static const char* const names[CParmPropertyPageLIGHT::kLights] = {"Light 1", "Light 2", "Light 3", "Light 4"};
    std::vector<std::vector<DlgItem>> rows;
    std::vector<DlgItem> pair;
    for (int n = 0; n < CParmPropertyPageLIGHT::kLights; ++n) {
        std::vector<std::vector<DlgItem>> g = {{{CParmPropertyPageLIGHT::kOnIds[n], Ctl::Check, "On"},
                                                {CParmPropertyPageLIGHT::kLocalIds[n], Ctl::DropList}},
                                               triple("Ambient", CParmPropertyPageLIGHT::kAmbientIds[n]),
                                               triple("Diffuse", CParmPropertyPageLIGHT::kDiffuseIds[n]),
                                               triple("Specular", CParmPropertyPageLIGHT::kSpecularIds[n]),
                                               triple("Position", CParmPropertyPageLIGHT::kPositionIds[n])};
        pair.push_back({0, Ctl::Group, names[n], 0, g});
        if (pair.size() == 2) {
            rows.push_back(pair);
            pair.clear();
        }
    }
    std::vector<std::vector<DlgItem>> material = {
        triple("Specular", CParmPropertyPageLIGHT::kMSpecularIds),
        {{0, Ctl::Static, "Shininess"}, {CParmPropertyPageLIGHT::IDC_SHININESS, Ctl::Edit, "", 0, {}, 60}}};
    rows.push_back({{0, Ctl::Group, "Material", 0, material}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CParmPropertyPageLIGHT::IDD, "Lights", true, rows});
}();

} // namespace

BOOL CParmPropertyPageLIGHT::OnInitDialog()
{
    for (UINT id : kLocalIds) {
        auto* list = GetDlgItemAs<CComboBox>(id);
        list->ResetContent();
        list->AddString("Directional");
        list->AddString("Local");
    }
    return CParmPropertyPage::OnInitDialog();
}

void CParmPropertyPageLIGHT::GetValues()
{
    if (!GetWidget())
        return;
    Loading loading(m_bLoading);
    auto show = [this](UINT id, float v) { SetDlgItemText(id, platform::FormatC("%g", double(v)).c_str()); };
    for (int n = 0; n < kLights; ++n) {
        const KesEnv::LIGHTSRC* s = KesEnv::GetLightSrc(n);
        m_on[n] = s->status ? 1 : 0;
        m_local[n] = s->local;
        CheckDlgButton(kOnIds[n], m_on[n] ? BST_CHECKED : BST_UNCHECKED);
        GetDlgItemAs<CComboBox>(kLocalIds[n])->SetCurSel(m_local[n]);
        for (int k = 0; k < 3; ++k) {
            m_ambient[n][k] = s->ambient[k];
            m_diffuse[n][k] = s->diffuse[k];
            m_specular[n][k] = s->specular[k];
            m_position[n][k] = s->position[k];
            show(kAmbientIds[n][k], s->ambient[k]);
            show(kDiffuseIds[n][k], s->diffuse[k]);
            show(kSpecularIds[n][k], s->specular[k]);
            show(kPositionIds[n][k], s->position[k]);
        }
    }
    KesEnv::GetLightMSpecular(m_mspecular[0], m_mspecular[1], m_mspecular[2]);
    KesEnv::GetLightShininess(m_shininess);
    for (int k = 0; k < 3; ++k)
        show(kMSpecularIds[k], m_mspecular[k]);
    show(IDC_SHININESS, m_shininess);
}

void CParmPropertyPageLIGHT::SetValues()
{
    if (!m_bModified)
        return;
    for (int n = 0; n < kLights; ++n) {
        KesEnv::LIGHTSRC* s = KesEnv::GetLightSrc(n);
        s->status = m_on[n] ? 1 : 0;
        s->local = m_local[n];
        std::memcpy(s->position, m_position[n], sizeof s->position);
        std::memcpy(s->ambient, m_ambient[n], sizeof s->ambient);
        std::memcpy(s->diffuse, m_diffuse[n], sizeof s->diffuse);
        std::memcpy(s->specular, m_specular[n], sizeof s->specular);
    }
    KesEnv::SetLightMSpecular(m_mspecular[0], m_mspecular[1], m_mspecular[2]);
    KesEnv::SetLightShininess(m_shininess);
}

void CParmPropertyPageLIGHT::DoDataExchange(CDataExchange* dx)
{
    CParmPropertyPage::DoDataExchange(dx);
    if (!dx->m_bSaveAndValidate)
        return;
    auto component = [dx](UINT id, float& v) {
        DDX_Text(dx, id, v);
        DDV_MinMaxFloat(dx, id, v, 0.0f, 1.0f);
    };
    for (int n = 0; n < kLights; ++n) {
        DDX_Check(dx, kOnIds[n], m_on[n]);
        DDX_CBIndex(dx, kLocalIds[n], m_local[n]);
        for (int k = 0; k < 3; ++k) {
            component(kAmbientIds[n][k], m_ambient[n][k]);
            component(kDiffuseIds[n][k], m_diffuse[n][k]);
            component(kSpecularIds[n][k], m_specular[n][k]);
            DDX_Text(dx, kPositionIds[n][k], m_position[n][k]);
        }
    }
    for (int k = 0; k < 3; ++k)
        component(kMSpecularIds[k], m_mspecular[k]);
    DDX_Text(dx, IDC_SHININESS, m_shininess);
    DDV_MinMaxFloat(dx, IDC_SHININESS, m_shininess, 0.0f, 128.0f);
}

BOOL CParmPropertyPageLIGHT::OnCommand(UINT id, UINT code)
{
    bool change = (code == EN_CHANGE && id >= 3036 && id <= 8154) || (code == BN_CLICKED && id >= 8110 && id <= 8113) ||
        (code == CBN_SELCHANGE && (id == 8115 || id == 8134 || id == 8144 || id == 8154));
    if (change) {
        if (!m_bLoading)
            SetModified(1);
        return TRUE;
    }
    return CParmPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
