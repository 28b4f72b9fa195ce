/*
 * Runs a seven-page wizard that gathers the run conditions and has Execute store them in the
 * document. Preset must come first: it copies document items into the set held by m_top and from
 * there into plain members. KillActive adjusts values that depend on each other and pushes the
 * members back to the items, except on the summary, where the items may be newer and are pulled
 * instead. SetActive sets the locks of the pages from the ensemble and the continuation state.
 */
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/Resources.h"

using namespace velt::db;
using namespace velt::wd;
using namespace velt::doc;

namespace velt::cond {

namespace {

struct PageText {
    UINT title, desc;
};
// Row i belongs to page i of the constructor's array, so both must keep the same order and length.
constexpr PageText kPageTexts[] = {{6001, 6011}, {6002, 6012}, {6003, 6013}, {6004, 6014},
                                   {6005, 6015}, {6006, 6016}, {6007, 6017}};

// The items of one quantity's fields: mode, constant, value 1, value 2,
// steps 1, steps 2.
struct StageItems {
    int mode, constant, value1, value2, steps1, steps2;
};
// The ids follow the member order of StageItems. They must lie in the range that Preset fills,
// because PullFields reads them from m_top and not from the document.
constexpr StageItems kTempItems = {7105, 7106, 7107, 7108, 7109, 7110};
constexpr StageItems kPressItems = {7111, 7112, 7113, 7114, 7115, 7116};

} // namespace

CNaviCondDlg::CNaviCondDlg(CZepDoc* doc, CWnd* parent)
    : CSuperWizDlg(parent), m_top(this), m_time(this), m_output(this), m_ensemble(this), m_tempPage(this, &m_temp),
      m_pressPage(this, &m_press), m_others(this), m_doc(doc)
{
    SetDialogTitle(platform::LoadResourceString(kTitle));
    CSuperPropDlg* pages[] = {&m_top, &m_time, &m_output, &m_ensemble, &m_tempPage, &m_pressPage, &m_others};
    for (int i = 0; i < 7; ++i) {
        pages[i]->SetPage(i, kPageTexts[i].title, kPageTexts[i].desc);
        InsertPage(i, pages[i], pages[i]->GetTemplateId());
    }
}

int CNaviCondDlg::Preset()
{
    m_nContinuation = m_doc->m_freshStart ? 0 : 1;
    for (int id = 7100; id <= 7122; ++id) {
        DbItem* item = m_top.FindItem(id);
        item->Create(static_cast<UINT>(id));
        m_doc->GetItem(*item);
    }
    PullFields();
    // This snapshot is taken before any editing. Execute compares with it to tell whether a
    // schedule was changed.
    m_tempRead = m_temp, m_pressRead = m_press, m_nTotalRead = m_nTotalSteps;
    m_tempPage.m_strUnit = ConditionSettings::TempUnit();
    m_pressPage.m_strUnit = ConditionSettings::PresUnit();
    return 1;
}

void CNaviCondDlg::PullFields()
{
    auto i = [&](int id) { return m_top.FindItem(id)->GetInt(); };
    auto d = [&](int id) { return m_top.FindItem(id)->GetDouble(); };
    m_nTotalSteps = i(7101);
    m_dTimeStep = d(7102);
    m_nFirstOutput = i(7103);
    m_nInterval = i(7104);
    m_nEnsemble = i(7100);
    for (auto [fields, items] : {std::pair {&m_temp, kTempItems}, {&m_press, kPressItems}}) {
        // Any non-zero stored mode becomes 1, the value that Execute tests for.
        fields->mode = i(items.mode) != 0 ? 1 : 0;
        fields->constant = d(items.constant);
        fields->value1 = d(items.value1);
        fields->value2 = d(items.value2);
        fields->steps1 = i(items.steps1);
        fields->steps2 = i(items.steps2);
    }
    m_nShape = i(7118);
    m_bExtraOutput = i(7117) != 0 ? TRUE : FALSE;
}

// The inverse of PullFields. A member handled in only one of the two would lose its edits, or fail
// to take a template's value, when the summary is left.
void CNaviCondDlg::PushFields()
{
    auto i = [&](int id, int v) { m_top.FindItem(id)->SetInt(v); };
    auto d = [&](int id, double v) { m_top.FindItem(id)->SetDouble(v); };
    i(7101, m_nTotalSteps);
    d(7102, m_dTimeStep);
    i(7103, m_nFirstOutput);
    i(7104, m_nInterval);
    i(7100, m_nEnsemble);
    for (auto [fields, items] : {std::pair {&m_temp, kTempItems}, {&m_press, kPressItems}}) {
        i(items.mode, fields->mode);
        d(items.constant, fields->constant);
        d(items.value1, fields->value1);
        d(items.value2, fields->value2);
        i(items.steps1, fields->steps1);
        i(items.steps2, fields->steps2);
    }
    i(7118, m_nShape);
    i(7117, m_bExtraOutput ? 1 : 0);
}

int CNaviCondDlg::SetActive(int step)
{
    // Ensembles 1 and 3 control temperature, 2 and 3 control pressure. Execute repeats both tests,
    // so they must stay in step.
    const bool temperature = m_nEnsemble == 1 || m_nEnsemble == 3;
    const bool pressure = m_nEnsemble == 2 || m_nEnsemble == 3;
    switch (step) {
    case kTime: m_time.m_bReadOnly = m_nContinuation; break;
    case kOutput: m_output.m_bReadOnly = m_nContinuation; break;
    case kTemperature:
        // Without temperature control the page is locked only in a continued run. Ensemble 0 in a
        // fresh run gives m_bDisabled 0 and m_bTwoStageAllowed 0.
        m_tempPage.m_bDisabled = temperature ? 0 : m_nContinuation;
        m_tempPage.m_bTwoStageAllowed = temperature ? 1 : 0;
        break;
    case kPressure: m_pressPage.m_bDisabled = pressure ? 0 : 1; break;
    case kOthers: m_others.m_bEnable = pressure ? 1 : 0; break;
    default: break;
    }
    return CSuperWizDlg::SetActive(step);
}

int CNaviCondDlg::KillActive(int step)
{
    if (!CSuperWizDlg::KillActive(step))
        return 0;
    switch (step) {
    case kSummary:
        // A template loaded on the summary reaches the pages.
        PullFields();
        return 1;
    case kTime:
        if (!m_nContinuation) {
            const int total = m_nTotalSteps;
            // The test for an interval of 0 or less comes first to avoid a remainder by zero. The
            // series must end on the last step: with total 1005, first 10 and interval 10, 995 %
            // 10 is 5, so the first output moves to 5 and the series 5, 15 and so on reaches 1005.
            if (m_nInterval <= 0 || (total - m_nFirstOutput) % m_nInterval != 0) {
                if (total > 10) {
                    m_nFirstOutput = total % 10 == 0 ? 10 : total % 10;
                    m_nInterval = 10;
                } else {
                    m_nFirstOutput = 1;
                    m_nInterval = 1;
                }
            }
            // Stages too long for the run collapse into the second one: 600 + 600 steps in a run
            // of 1000 become 0 and 1000. A sum below the total is left as it is.
            for (NaviStageFields* f : {&m_temp, &m_press})
                if (f->steps1 + f->steps2 > total) {
                    f->steps1 = 0;
                    f->steps2 = total;
                }
        }
        break;
    case kEnsemble:
        // Only the temperature mode is reset. Execute disregards m_press.mode on its own when the
        // ensemble has no pressure control.
        if (m_nEnsemble == 0 || m_nEnsemble == 2)
            m_temp.mode = 0;
        break;
    default: break;
    }
    PushFields();
    return 1;
}

int CNaviCondDlg::Execute()
{
    CZepDoc& doc = *m_doc;
    doc.SetTotalSteps(m_nTotalSteps);
    doc.SetTimeStep(m_dTimeStep);
    doc.SetFirstOutputStep(m_nFirstOutput);
    doc.SetOutputInterval(m_nInterval);
    doc.SetLastOutputStep(m_nTotalSteps);
    doc.SetEnsemble(m_nEnsemble);
    const bool temperature = m_nEnsemble == 1 || m_nEnsemble == 3;
    const bool pressure = m_nEnsemble == 2 || m_nEnsemble == 3;
    // The two-stage form shows a schedule's first two stages only: one whose
    // fields and run length are as read keeps all its stages.
    auto leftAlone = [&](const NaviStageFields& f, const NaviStageFields& read) {
        return read.mode == 1 && f.mode == 1 && f.value1 == read.value1 && f.value2 == read.value2 &&
            f.steps1 == read.steps1 && f.steps2 == read.steps2 && m_nTotalSteps == m_nTotalRead;
    };
    // Both flags are worked out before the control setters below, because they depend on the
    // control state and stages the document had until now.
    const bool keepTemp = leftAlone(m_temp, m_tempRead) && doc.m_tempControl == 1 && doc.m_tempStages.count > 0;
    const bool keepPress = leftAlone(m_press, m_pressRead) && doc.m_pressControl == 1 && doc.m_pressStages.count > 0;
    if (m_temp.mode == 1 && temperature) {
        doc.SetTempControlOn();
        doc.SetTemperature(m_temp.value1);
        if (!keepTemp)
            doc.SetTempTwoStage(m_temp.steps1, m_temp.value1, m_temp.steps2, m_temp.value2, m_nTotalSteps);
    } else {
        doc.SetTempControlOff();
        // Also reached with mode 1 when the ensemble has no temperature control; the constant is
        // then stored and not value1.
        doc.SetTemperature(m_temp.constant);
    }
    if (m_press.mode == 1 && pressure) {
        doc.SetPressControlOn();
        doc.SetPressure(m_press.value1);
        if (!keepPress)
            doc.SetPressTwoStage(m_press.steps1, m_press.value1, m_press.steps2, m_press.value2, m_nTotalSteps);
    } else {
        doc.SetPressControlOff();
        doc.SetPressure(m_press.constant);
    }
    SetItemInt(doc, 7117, m_bExtraOutput ? 1 : 0);
    SetItemInt(doc, 7118, m_nShape);
    // Items from 7150 up have no member in this dialog, so they go from m_top to the document as
    // they stand, and only if m_top reports them active.
    for (int id : CCondTemplateDlg::ItemIds())
        if (id >= 7150 && m_top.IsActive(id))
            doc.SetItem(*m_top.FindItem(id));
    return 1;
}

} // namespace velt::cond
