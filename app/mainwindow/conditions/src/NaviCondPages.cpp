#include "VeltConditions/NaviCondPages.h"
#include "VeltConditions/CCondMoreDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltDocument/ConditionRules.h"
#include "VeltDocument/ZepText.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltWD/ChkEdit.h"
#include "platform/Resources.h"

#include <algorithm>

using namespace velt::db;
using namespace velt::wd;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

constexpr UINT kStrTime = 6002, kStrOutput = 6003, kStrEnsemble = 6004, kStrTemperature = 6005, kStrPressure = 6006,
               kStrOthers = 6007;
// What the run does with a temperature or a pressure.
constexpr UINT kStrHeldAt = 6020, kStrFromTo = 6021, kStrNotHeldStartsAt = 6022, kStrNotHeld = 6023;

const bool registeredNaviCondPages = [] {
    using Top = CNaviCondTopPg;
    auto link = [](UINT id) { return platform::ui::DlgItem {id, Ctl::Label, "", 0, {}, 300}; };
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {Top::IDD,
                                          "Summary",
                                          true,
                                          {{link(1182)},
                                           {link(1268)},
                                           {link(1139)},
                                           {link(1004)},
                                           {link(1216)},
                                           {link(1217)},
                                           {link(1145)},
                                           {link(1241)},
                                           {link(1071)},
                                           {link(1150)},
                                           {link(1072)},
                                           {link(1153)},
                                           {link(1000)},
                                           {link(1213)},
                                           {link(1212)},
                                           {{Top::IDC_MORE, Ctl::Label, "More items..."},
                                            {0, Ctl::Stretch},
                                            {Top::IDC_TEMPLATE, Ctl::Button, "Template..."}}}});
    using Time = CNaviCondTimePg;
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {Time::IDD,
                                          "Time",
                                          true,
                                          {{{0, Ctl::Static, "Total steps:"}, {Time::IDC_TOTAL, Ctl::Edit}},
                                           {{0, Ctl::Static, "Time step [fs]:"}, {Time::IDC_TIMESTEP, Ctl::Edit}},
                                           {{0, Ctl::Static, "Run time [fs]:"}, {Time::IDC_TOTAL_TIME, Ctl::Static}}}});
    using Out = CNaviCondOutputPg;
    platform::ui::RegisterDialogTemplate(
        "VeltConditions",
        {Out::IDD,
         "Output",
         true,
         {{{0, Ctl::Static, "Total steps:"}, {Out::IDC_TOTAL, Ctl::Edit, "", ES_READONLY}},
          {{0, Ctl::Static, "First output step:"}, {Out::IDC_FIRST, Ctl::Edit}},
          {{0, Ctl::Static, "Output interval:"}, {Out::IDC_INTERVAL, Ctl::Edit}}}});
    using Ens = CNaviCondEnsemblePg;
    platform::ui::RegisterDialogTemplate("VeltConditions",
                                         {Ens::IDD,
                                          "Ensemble",
                                          true,
                                          {{{Ens::IDC_ENSEMBLE, Ctl::Radio, "NVE: nothing controlled", WS_GROUP}},
                                           {{1242, Ctl::Radio, "NVT: temperature controlled"}},
                                           {{1243, Ctl::Radio, "NPH: pressure controlled"}},
                                           {{1244, Ctl::Radio, "NPT: temperature and pressure controlled"}}}});
    using T = CNaviCondTempPg;
    platform::ui::RegisterDialogTemplate(
        "VeltConditions",
        {T::IDD,
         "Stages",
         true,
         {{{T::IDC_CONSTANT_MODE, Ctl::Radio, "Constant", WS_GROUP},
           {T::IDC_CONSTANT, Ctl::Edit},
           {1204, Ctl::Static, ""}},
          {{T::IDC_TWO_STAGE_MODE, Ctl::Radio, "Two stages"}},
          {{1205, Ctl::Static, "Start value:"}, {T::IDC_VALUE1, Ctl::Edit}, {1206, Ctl::Static, ""}},
          {{1207, Ctl::Static, "Target value:"}, {T::IDC_VALUE2, Ctl::Edit}, {1208, Ctl::Static, ""}},
          {{1209, Ctl::Static, "Steps at the start value:"}, {T::IDC_STEPS1, Ctl::Edit}, {1210, Ctl::Static, "step"}},
          {{1211, Ctl::Static, "Steps to the target:"}, {T::IDC_STEPS2, Ctl::Edit}, {1212, Ctl::Static, "step"}},
          {{1213, Ctl::Static, "Total steps:"},
           {T::IDC_TOTAL, Ctl::Edit, "", ES_READONLY},
           {1214, Ctl::Static, "step"}},
          {{T::IDC_PICTURE, Ctl::Picture, "", 0, {}, 200, 80}}}});
    using O = CNaviCondOthersPg;
    platform::ui::RegisterDialogTemplate(
        "VeltConditions",
        {O::IDD,
         "Others",
         true,
         {{{O::IDC_EXTRA, Ctl::Check, "Extra output (averages of the run in its status at the end)"}},
          {{O::IDC_SHAPE, Ctl::Radio, "Any cell shape", WS_GROUP}},
          {{1214, Ctl::Radio, "Cubic cell"}},
          {{1215, Ctl::Radio, "Rectangular cell"}}}});
    return true;
}();

} // namespace

// ------------------------------------------------------------ summary page

const std::vector<CNaviCondTopPg::Link>& CNaviCondTopPg::Links()
{
    static const std::vector<Link> links = {
        {1182, 1}, {1268, 1}, {1139, 1}, {1004, 2}, {1216, 2}, {1217, 2}, {1145, 3}, {1241, 3},
        {1071, 4}, {1150, 4}, {1072, 5}, {1153, 5}, {1000, 6}, {1213, 6}, {1212, 6},
    };
    return links;
}

CNaviCondTopPg::CNaviCondTopPg(CNaviCondDlg* wizard) : CSuperPropDlg(IDD), m_wiz(wizard)
{
    for (int id : CCondTemplateDlg::ItemIds()) {
        m_items.emplace_back();
        m_items.back().Create(static_cast<UINT>(id));
    }
    m_active.assign(m_items.size(), 0);
}

int CNaviCondTopPg::IndexOf(int id) const
{
    const auto& ids = CCondTemplateDlg::ItemIds();
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

DbItem* CNaviCondTopPg::FindItem(int id)
{
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &m_items[static_cast<size_t>(i)];
}

int CNaviCondTopPg::IsActive(int id) const
{
    const int i = IndexOf(id);
    return i < 0 ? 0 : m_active[static_cast<size_t>(i)];
}

void CNaviCondTopPg::SetActive(int id, int active)
{
    const int i = IndexOf(id);
    if (i >= 0)
        m_active[static_cast<size_t>(i)] = active;
}

BOOL CNaviCondTopPg::OnInitDialog()
{
    for (const Link& l : Links())
        if (auto* label = GetDlgItemAs<CLabel>(l.id))
            label->SetTextColor(0xFF0000).SetFontUnderline(TRUE).SetLinkCursor(TRUE);
    if (auto* more = GetDlgItemAs<CLabel>(IDC_MORE))
        more->SetTextColor(0xFF0000).SetFontUnderline(TRUE).SetLinkCursor(TRUE);
    for (int id : CCondTemplateDlg::ItemIds())
        SetActive(id, id <= 7122 ? 1 : 0);
    return CSuperPropDlg::OnInitDialog();
}

int CNaviCondTopPg::UpdateDataEx(int save)
{
    if (save)
        return 1;
    auto describe = [&](int id) { return FindItem(id)->Describe(); };
    // What the run does with the value: holds it (constant or in two
    // stages), or, where the ensemble holds nothing, only starts from it.
    const int ensemble = FindItem(7100)->GetInt();
    auto stages = [&](bool held, int mode, int first, int second, int constant, UINT notHeld) {
        const auto value = [&](int id) { return FindItem(id)->PrintValueWithUnit(); };
        if (!held)
            return velt::doc::ZepText(notHeld, {value(constant)});
        if (FindItem(mode)->GetInt() != 0)
            return velt::doc::ZepText(kStrFromTo, {value(first), value(second)});
        return velt::doc::ZepText(kStrHeldAt, {value(constant)});
    };
    const bool continuation = m_wiz && m_wiz->m_nContinuation != 0;
    SetDlgItemText(1182, platform::LoadResourceString(kStrTime));
    SetDlgItemText(1268, describe(7101));
    SetDlgItemText(1139, describe(7102));
    SetDlgItemText(1004, platform::LoadResourceString(kStrOutput));
    SetDlgItemText(1216, describe(7103));
    SetDlgItemText(1217, describe(7104));
    SetDlgItemText(1145, platform::LoadResourceString(kStrEnsemble));
    SetDlgItemText(1241, describe(7100));
    SetDlgItemText(1071, platform::LoadResourceString(kStrTemperature));
    SetDlgItemText(1150,
                   stages(ensemble == 1 || ensemble == 3, 7105, 7107, 7108, 7106,
                          continuation ? kStrNotHeld : kStrNotHeldStartsAt));
    SetDlgItemText(1072, platform::LoadResourceString(kStrPressure));
    SetDlgItemText(1153, stages(ensemble == 2 || ensemble == 3, 7111, 7113, 7114, 7112, kStrNotHeld));
    SetDlgItemText(1000, platform::LoadResourceString(kStrOthers));
    SetDlgItemText(1213, describe(7117));
    SetDlgItemText(1212, describe(7118));
    return 1;
}

void CNaviCondTopPg::OnTemplate()
{
    CCondTemplateDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    for (int id : CCondTemplateDlg::ItemIds())
        if (dlg.IsTicked(id)) {
            FindItem(id)->GetValue(dlg.FindItem(id));
            SetActive(id, 1);
        }
    UpdateDataEx(FALSE);
}

BOOL CNaviCondTopPg::OnCommand(UINT id, UINT code)
{
    if (code == STN_CLICKED || code == BN_CLICKED) {
        for (const Link& l : Links())
            if (l.id == id) {
                m_wiz->Select(l.step);
                return TRUE;
            }
        if (id == IDC_MORE) {
            CCondMoreDlg dlg(this, this);
            dlg.DoModal();
            return TRUE;
        }
        if (id == IDC_TEMPLATE) {
            OnTemplate();
            return TRUE;
        }
    }
    return CSuperPropDlg::OnCommand(id, code);
}

// --------------------------------------------------------------- time page

CNaviCondTimePg::CNaviCondTimePg(CNaviCondDlg* wizard) : CSuperPropDlg(IDD), m_wiz(wizard)
{
}

BOOL CNaviCondTimePg::OnInitDialog()
{
    const BOOL r = CSuperPropDlg::OnInitDialog();
    ShowTotalTime();
    return r;
}

void CNaviCondTimePg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_TOTAL, m_wiz->m_nTotalSteps);
    DDX_Text(dx, IDC_TIMESTEP, m_wiz->m_dTimeStep);
}

void CNaviCondTimePg::ShowTotalTime()
{
    const CChkEdit total(GetDlgItemAs<CEdit>(IDC_TOTAL)), dt(GetDlgItemAs<CEdit>(IDC_TIMESTEP));
    // Shown only for values the page would accept; no messages here.
    if (total.Int() > 1 && dt.Double() > 0.0) {
        CString s;
        s.Format("%g", dt.Double() * total.Int());
        SetDlgItemText(IDC_TOTAL_TIME, s);
    }
}

int CNaviCondTimePg::UpdateDataEx(int save)
{
    if (!save) {
        for (UINT id : {IDC_TOTAL, IDC_TIMESTEP})
            if (auto* e = GetDlgItemAs<CEdit>(id))
                e->SetReadOnly(m_bReadOnly);
        ShowTotalTime();
        return 1;
    }
    const CChkEdit total(GetDlgItemAs<CEdit>(IDC_TOTAL)), dt(GetDlgItemAs<CEdit>(IDC_TIMESTEP));
    return total.Int() > 1 && dt.Double() > 0.0 ? 1 : 0;
}

BOOL CNaviCondTimePg::OnCommand(UINT id, UINT code)
{
    if (code == EN_KILLFOCUS && (id == IDC_TOTAL || id == IDC_TIMESTEP)) {
        ShowTotalTime();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

// ------------------------------------------------------------- output page

CNaviCondOutputPg::CNaviCondOutputPg(CNaviCondDlg* wizard) : CSuperPropDlg(IDD), m_wiz(wizard)
{
}

void CNaviCondOutputPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_FIRST, m_wiz->m_nFirstOutput);
    DDX_Text(dx, IDC_INTERVAL, m_wiz->m_nInterval);
    if (!dx->m_bSaveAndValidate)
        DDX_Text(dx, IDC_TOTAL, m_wiz->m_nTotalSteps);
}

int CNaviCondOutputPg::UpdateDataEx(int save)
{
    if (!save) {
        for (UINT id : {IDC_FIRST, IDC_INTERVAL})
            if (auto* e = GetDlgItemAs<CEdit>(id))
                e->SetReadOnly(m_bReadOnly);
        return 1;
    }
    const int total = m_wiz->m_nTotalSteps;
    const int first = CChkEdit(GetDlgItemAs<CEdit>(IDC_FIRST)).Int();
    const int interval = CChkEdit(GetDlgItemAs<CEdit>(IDC_INTERVAL)).Int();
    switch (velt::doc::CheckStepping(total, first, interval)) {
    case velt::doc::SteppingFault::none: return 1;
    case velt::doc::SteppingFault::notMultiple:
        ShowConditionMessage(kMsgNotMultiple, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    case velt::doc::SteppingFault::firstNotBelowTotal:
        ShowConditionMessage(kMsgFirstNotBelowTotal, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    default: return 0;
    }
}

// ----------------------------------------------------------- ensemble page

CNaviCondEnsemblePg::CNaviCondEnsemblePg(CNaviCondDlg* wizard) : CSuperPropDlg(IDD), m_wiz(wizard)
{
}

void CNaviCondEnsemblePg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Radio(dx, IDC_ENSEMBLE, m_wiz->m_nEnsemble);
}

// ------------------------------------------------- temperature and pressure

CNaviCondTempPg::CNaviCondTempPg(CNaviCondDlg* wizard, NaviStageFields* fields)
    : CSuperPropDlg(IDD), m_wiz(wizard), m_fields(fields)
{
}

void CNaviCondTempPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Radio(dx, IDC_CONSTANT_MODE, m_fields->mode);
    DDX_Text(dx, IDC_CONSTANT, m_fields->constant);
    DDX_Text(dx, IDC_VALUE1, m_fields->value1);
    DDX_Text(dx, IDC_VALUE2, m_fields->value2);
    DDX_Text(dx, IDC_STEPS1, m_fields->steps1);
    DDX_Text(dx, IDC_STEPS2, m_fields->steps2);
    if (!dx->m_bSaveAndValidate)
        DDX_Text(dx, IDC_TOTAL, m_wiz->m_nTotalSteps);
}

void CNaviCondTempPg::ShowView(bool twoStage)
{
    for (UINT id : {UINT(IDC_CONSTANT), 1204u})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!twoStage);
    for (UINT id : {IDC_VALUE1, IDC_VALUE2, IDC_STEPS1, IDC_STEPS2, IDC_TOTAL})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(twoStage);
    for (UINT id = 1205; id <= 1214; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(twoStage);
    m_bitmap = twoStage ? kBitmapTwoStage : kBitmapConstant;
    if (CWnd* picture = GetDlgItem(IDC_PICTURE))
        ConditionSettings::ShowBitmap(*picture, m_bitmap);
}

int CNaviCondTempPg::UpdateDataEx(int save)
{
    if (!save) {
        const std::initializer_list<UINT> all = {IDC_CONSTANT_MODE, IDC_TWO_STAGE_MODE, IDC_CONSTANT, IDC_VALUE1,
                                                 IDC_VALUE2,        IDC_STEPS1,         IDC_STEPS2,   IDC_TOTAL};
        if (!m_bDisabled) {
            for (UINT id : all)
                if (CWnd* w = GetDlgItem(id))
                    w->EnableWindow(TRUE);
            if (m_bTwoStageAllowed) {
                ShowView(IsDlgButtonChecked(IDC_TWO_STAGE_MODE) == BST_CHECKED);
            } else {
                // The constant is what the run takes: the radio says so too.
                CheckRadioButton(IDC_CONSTANT_MODE, IDC_TWO_STAGE_MODE, IDC_CONSTANT_MODE);
                if (CWnd* w = GetDlgItem(IDC_TWO_STAGE_MODE))
                    w->EnableWindow(FALSE);
                ShowView(false);
            }
        } else {
            for (UINT id : all)
                if (CWnd* w = GetDlgItem(id))
                    w->EnableWindow(FALSE);
            for (UINT id = 1204; id <= 1214; ++id)
                if (CWnd* w = GetDlgItem(id))
                    w->EnableWindow(FALSE);
        }
        for (UINT id : {1204u, 1206u, 1208u})
            SetDlgItemText(id, m_strUnit);
        return 1;
    }
    // Checked in either mode: the stages are kept even when unused.
    const CChkEdit steps1(GetDlgItemAs<CEdit>(IDC_STEPS1)), steps2(GetDlgItemAs<CEdit>(IDC_STEPS2));
    if (!(steps1 >= 0) || !(steps2 > 0))
        return 0;
    if (steps1.Int() + steps2.Int() > m_wiz->m_nTotalSteps) {
        ShowConditionMessage(kMsgStagesTooLong, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

BOOL CNaviCondTempPg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && (id == IDC_CONSTANT_MODE || id == IDC_TWO_STAGE_MODE)) {
        ShowView(id == IDC_TWO_STAGE_MODE);
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

// ------------------------------------------------------------- others page

CNaviCondOthersPg::CNaviCondOthersPg(CNaviCondDlg* wizard) : CSuperPropDlg(IDD), m_wiz(wizard)
{
}

void CNaviCondOthersPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Radio(dx, IDC_SHAPE, m_wiz->m_nShape);
    DDX_Check(dx, IDC_EXTRA, m_wiz->m_bExtraOutput);
}

int CNaviCondOthersPg::UpdateDataEx(int save)
{
    if (!save)
        for (UINT id : {UINT(IDC_SHAPE), 1214u, 1215u})
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(m_bEnable);
    return 1;
}

} // namespace velt::cond
