#include "gauge/CSamplingDlg.h"

#include "Velt2D/ErrorEdit.h"
#include "platform/ui/DialogTemplate.h"

#include <string>

using platform::ui::Ctl;

namespace velt::gauge {

namespace {

const bool registeredOne = platform::ui::RegisterDialogTemplate(
    "GaugeUi", {CSamplingDlg::IDD,
                "Points per File",
                false,
                {{{0, Ctl::Static, "Points"}, {CSamplingDlg::IDC_SLIDER1, Ctl::Slider, "", 0, {}, 220},
                  {CSamplingDlg::IDC_POINTS1, Ctl::Edit, "", 0, {}, 70}},
                 {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

const bool registeredTwo = platform::ui::RegisterDialogTemplate(
    "CurvistUi", {CSamplingDlg::IDD,
                  "Points per Curve",
                  false,
                  {{{0, Ctl::Static, "Graph 1"}, {CSamplingDlg::IDC_SLIDER1, Ctl::Slider, "", 0, {}, 220},
                    {CSamplingDlg::IDC_POINTS1, Ctl::Edit, "", 0, {}, 70}},
                   {{0, Ctl::Static, "Graph 2"}, {CSamplingDlg::IDC_SLIDER2, Ctl::Slider, "", 0, {}, 220},
                    {CSamplingDlg::IDC_POINTS2, Ctl::Edit, "", 0, {}, 70}},
                   {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kSliders[2] = {CSamplingDlg::IDC_SLIDER1, CSamplingDlg::IDC_SLIDER2};
constexpr UINT kTexts[2] = {CSamplingDlg::IDC_POINTS1, CSamplingDlg::IDC_POINTS2};

} // namespace

CSamplingDlg::CSamplingDlg(int graphs, CWnd* parent) : CDialog(IDD, parent), graphs(graphs == 2 ? 2 : 1)
{
    SetTemplateModule(this->graphs == 2 ? "CurvistUi" : "GaugeUi");
}

BOOL CSamplingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < graphs; ++i) {
        auto* slider = GetDlgItemAs<CSliderCtrl>(kSliders[i]);
        const int max = samples[std::size_t(i)] > 0 ? samples[std::size_t(i)] : 1;
        if (slider) {
            slider->SetRange(1, max);
            slider->SetPos(points[std::size_t(i)]);
            slider->EnableWindow(enabled[std::size_t(i)]);
            slider->SetBuddy(GetDlgItemAs<CEdit>(kTexts[i]));
        }
        SetDlgItemInt(kTexts[i], points[std::size_t(i)]);
        if (CWnd* t = GetDlgItem(kTexts[i]))
            t->EnableWindow(enabled[std::size_t(i)]);
    }
    return TRUE;
}

BOOL CSamplingDlg::OnCommand(UINT id, UINT code)
{
    for (int i = 0; i < graphs; ++i)
        if (id == kSliders[i]) {
            if (auto* slider = GetDlgItemAs<CSliderCtrl>(id))
                SetDlgItemInt(kTexts[i], slider->GetPos());
            return TRUE;
        }
    return CDialog::OnCommand(id, code);
}

void CSamplingDlg::OnOK()
{
    std::array<int, 2> typed = points;
    for (int i = 0; i < graphs; ++i) {
        if (!enabled[std::size_t(i)])
            continue;
        velt::g2d::CErrorEdit check(GetDlgItemAs<CEdit>(kTexts[i]));
        if (!check.MoreEqual(1) || !check.LessEqual(samples[std::size_t(i)] > 0 ? samples[std::size_t(i)] : 1))
            return;
        typed[std::size_t(i)] = check.Int();
    }
    points = typed;
    EndDialog(IDOK);
}

} // namespace velt::gauge
