#include "frontend/FrontEndDialogs.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ui/Controls.h"

#include <filesystem>
#include <set>

using platform::ui::Ctl;

namespace velt::frontend {

namespace {

// pair's variants of the dialogs, else Drift's.
bool IsPair(const FrontEndKind& kind)
{
    return std::string(kind.conditionExt) == kPairKind.conditionExt;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void SetInt(CWnd& dlg, UINT id, int value)
{
    CString text;
    text.Format("%d", value);
    dlg.SetDlgItemText(id, text);
}

platform::ui::DialogTemplate OutFileTemplate()
{
    return {IDD_OUTFILE,
            "Output File",
            false,
            {{{IDC_STATIC, Ctl::Static, "Result file name (without extension), in the analysis folder:"}},
             {{IDC_OUTPUT_NAME, Ctl::Edit, "", 0, {}, 260}},
             {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}};
}

platform::ui::DialogTemplate InfoTemplate(const FrontEndKind& kind)
{
    const bool pair = IsPair(kind);
    const char* text = pair ? "The pair correlation function g(r) and the running coordination number of\n"
                              "every pair of atom kinds, averaged over the chosen frames of a trajectory.\n"
                              "Results: <name>.par (g(r)) and <name>.rin (coordination numbers)."
                            : "The mean square displacement of every atom kind and molecule centre over a\n"
                              "range of lag times, averaged over time origins, in all directions or along\n"
                              "one direction. Result: <name>.msd.";
    return {kind.infoTemplate,
            pair ? "About the pair correlation analysis" : "About the mean square displacement analysis",
            false,
            {{{IDC_STATIC, Ctl::Static, text}}, {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}}}};
}

platform::ui::DialogTemplate PairMoreTemplate()
{
    return {CPairMoreDlg::IDD,
            "More Settings",
            false,
            {{{IDC_STATIC, Ctl::Static, "Reference length [A]:"}, {CPairMoreDlg::IDC_REFERENCE, Ctl::Static, ""}},
             {{IDC_STATIC, Ctl::Static, "Rmax [A]:"}, {CPairMoreDlg::IDC_RMAX, Ctl::Edit, ""}},
             {{IDC_STATIC, Ctl::Static, "Delta r [A]:"}, {CPairMoreDlg::IDC_DELTA_R, Ctl::Edit, ""}},
             {{IDC_STATIC, Ctl::Static, "Frame interval:"},
              {CPairMoreDlg::IDC_INTERVAL_SLIDER, Ctl::Slider, "", 0, {}, 180},
              {CPairMoreDlg::IDC_INTERVAL, Ctl::Edit, "", 0, {}, 50}},
             {{CPairMoreDlg::IDC_PERIODIC, Ctl::Check, "Fold coordinates into the central cell (periodic)"}},
             {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}};
}

platform::ui::DialogTemplate DriftMoreTemplate()
{
    using D = CDriftMoreDlg;
    return {D::IDD,
            "More Settings",
            false,
            {{{IDC_STATIC, Ctl::Static, "Sampling interval:"},
              {D::IDC_SAMPLING_SLIDER, Ctl::Slider, "", 0, {}, 180},
              {D::IDC_SAMPLING, Ctl::Edit, "", 0, {}, 50}},
             {{IDC_STATIC, Ctl::Static, "Origin interval:"},
              {D::IDC_ORIGIN_INTERVAL_SLIDER, Ctl::Slider, "", 0, {}, 180},
              {D::IDC_ORIGIN_INTERVAL, Ctl::Edit, "", 0, {}, 50}},
             {{IDC_STATIC, Ctl::Static, "Number of origins:"},
              {D::IDC_ORIGIN_COUNT_SLIDER, Ctl::Slider, "", 0, {}, 180},
              {D::IDC_ORIGIN_COUNT, Ctl::Edit, "", 0, {}, 50}},
             {{D::IDC_ALONG, Ctl::Radio, "Along the direction", WS_GROUP}, {D::IDC_ALL, Ctl::Radio, "All directions"}},
             {{IDC_STATIC, Ctl::Static, "Direction x, y, z:"},
              {D::IDC_DIR_X, Ctl::Edit, ""},
              {D::IDC_DIR_Y, Ctl::Edit, ""},
              {D::IDC_DIR_Z, Ctl::Edit, ""}},
             {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}};
}

} // namespace

void RegisterFrontEndTemplates(const FrontEndKind& kind)
{
    static std::set<std::string> done;
    if (!done.insert(kind.module).second)
        return;
    platform::ui::RegisterDialogTemplate(kind.module, OutFileTemplate());
    platform::ui::RegisterDialogTemplate(kind.module, InfoTemplate(kind));
    platform::ui::RegisterDialogTemplate(kind.module,
                                         IsPair(kind) ? PairMoreTemplate() : DriftMoreTemplate());
}

// ------------------------------------------------------------ output file

COutFileDlg::COutFileDlg(const FrontEndKind& kind, std::string analysisDir, std::string baseName, CWnd* parent)
    : CDialog(IDD_OUTFILE, parent), m_kind(kind), m_dir(std::move(analysisDir)), m_base(std::move(baseName))
{
    SetTemplateModule(kind.module);
}

std::string COutFileDlg::ProposeName(const FrontEndKind& kind, const std::string& analysisDir,
                                     const std::string& baseName)
{
    CString name;
    for (int i = 0; i <= 9999; ++i) {
        name.Format(kNameFormat, baseName.c_str(), i);
        // A name is taken only when every result file of it exists.
        bool taken = true;
        for (const char* ext : kind.resultExts)
            taken = taken && Exists(platform::JoinPath(analysisDir, name.str() + ext));
        if (!taken)
            break;
    }
    return name.str();
}

BOOL COutFileDlg::OnInitDialog()
{
    m_name = ProposeName(m_kind, m_dir, m_base).c_str();
    return CDialog::OnInitDialog();
}

void COutFileDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_OUTPUT_NAME, m_name);
}

void COutFileDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_name.IsEmpty()) {
        AfxMessageBox(kSpecifyName, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::vector<std::string> names, paths;
    bool anyExists = false;
    for (const char* ext : m_kind.resultExts) {
        names.push_back(m_name.str() + ext);
        paths.push_back(platform::JoinPath(m_dir, names.back()));
        anyExists = anyExists || Exists(paths.back());
    }
    // The question names the first result even when only another exists.
    if (anyExists) {
        CString text;
        text.Format(kOverwrite, paths.front().c_str());
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    m_resultNames = std::move(names);
    m_resultPaths = std::move(paths);
    EndDialog(IDOK);
}

// ------------------------------------------------------------ pair's More

BOOL CPairMoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.Format("%e", m_reference);
    SetDlgItemText(IDC_REFERENCE, text);
    if (m_maximum > 0)
        SetSlider(*this, IDC_INTERVAL_SLIDER, 1, m_maximum, m_interval);
    else
        SetSlider(*this, IDC_INTERVAL_SLIDER, 0, 0, 0);
    SetInt(*this, IDC_INTERVAL, SliderPos(*this, IDC_INTERVAL_SLIDER));
    BuddySlider(*this, IDC_INTERVAL_SLIDER, IDC_INTERVAL);
    return TRUE;
}

void CPairMoreDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_RMAX, m_rMax);
    DDX_Text(dx, IDC_DELTA_R, m_deltaR);
    DDX_Check(dx, IDC_PERIODIC, m_periodic);
    if (dx->m_bSaveAndValidate)
        m_interval = SliderPos(*this, IDC_INTERVAL_SLIDER);
}

BOOL CPairMoreDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_INTERVAL_SLIDER) {
        SetInt(*this, IDC_INTERVAL, SliderPos(*this, IDC_INTERVAL_SLIDER));
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

// ------------------------------------------------------------ Drift's More

BOOL CDriftMoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetSlider(*this, IDC_SAMPLING_SLIDER, 1, m_samplingMax, m_sampling);
    SetSlider(*this, IDC_ORIGIN_INTERVAL_SLIDER, 1, m_originIntervalMax, m_originInterval);
    SetSlider(*this, IDC_ORIGIN_COUNT_SLIDER, 1, m_originCountMax, m_originCount);
    SetInt(*this, IDC_SAMPLING, m_sampling);
    SetInt(*this, IDC_ORIGIN_INTERVAL, m_originInterval);
    SetInt(*this, IDC_ORIGIN_COUNT, m_originCount);
    BuddySlider(*this, IDC_SAMPLING_SLIDER, IDC_SAMPLING);
    BuddySlider(*this, IDC_ORIGIN_INTERVAL_SLIDER, IDC_ORIGIN_INTERVAL);
    BuddySlider(*this, IDC_ORIGIN_COUNT_SLIDER, IDC_ORIGIN_COUNT);
    CString text;
    const std::pair<UINT, double> dirs[] = {{IDC_DIR_X, m_dirX}, {IDC_DIR_Y, m_dirY}, {IDC_DIR_Z, m_dirZ}};
    for (const auto& [id, value] : dirs) {
        text.Format("%f", value);
        SetDlgItemText(id, text);
    }
    CheckRadioButton(IDC_ALONG, IDC_ALL, m_mode == 0 ? IDC_ALONG : IDC_ALL);
    EnableDirection(m_mode == 0);
    return TRUE;
}

void CDriftMoreDlg::DoDataExchange(CDataExchange* dx)
{
    if (!dx->m_bSaveAndValidate)
        return;
    m_sampling = SliderPos(*this, IDC_SAMPLING_SLIDER);
    m_originInterval = SliderPos(*this, IDC_ORIGIN_INTERVAL_SLIDER);
    m_originCount = SliderPos(*this, IDC_ORIGIN_COUNT_SLIDER);
    m_mode = IsDlgButtonChecked(IDC_ALONG) ? 0 : 1;
    DDX_Text(dx, IDC_DIR_X, m_dirX);
    DDX_Text(dx, IDC_DIR_Y, m_dirY);
    DDX_Text(dx, IDC_DIR_Z, m_dirZ);
}

BOOL CDriftMoreDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_SAMPLING_SLIDER: SetInt(*this, IDC_SAMPLING, SliderPos(*this, id)); return TRUE;
    case IDC_ORIGIN_INTERVAL_SLIDER: SetInt(*this, IDC_ORIGIN_INTERVAL, SliderPos(*this, id)); return TRUE;
    case IDC_ORIGIN_COUNT_SLIDER: SetInt(*this, IDC_ORIGIN_COUNT, SliderPos(*this, id)); return TRUE;
    case IDC_ALONG: EnableDirection(true); return TRUE;
    case IDC_ALL: EnableDirection(false); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDriftMoreDlg::EnableDirection(bool enable)
{
    for (UINT id : {IDC_DIR_X, IDC_DIR_Y, IDC_DIR_Z})
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(enable ? TRUE : FALSE);
}

} // namespace velt::frontend
