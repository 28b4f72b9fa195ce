#pragma once
// The line attributes of the fourteen curve colours (colour indices 2..15):
// colour, line style and marker of each. Apply hands them to the view;
// Reset gives the default colours, solid lines and no markers until the
// next Apply. A modeless window, hidden by OK and Cancel.
#include "platform/ui/Dialog.h"

#include <array>
#include <functional>

namespace velt::gauge {

struct LineAttribute {
    int red = 0, green = 0, blue = 0;
    int style = 0;
    int marker = 0;
};

class CLineAttributeDlg : public CDialog {
public:
    static constexpr int kEntries = 14;
    enum : UINT { IDD = 1204, IDC_APPLY = 1102, IDC_RESET = 1085 };
    static const UINT kColourButtons[kEntries];
    static const UINT kStyleBoxes[kEntries];
    static const UINT kMarkerBoxes[kEntries];

    // markers: the number of marker kinds offered (Gauge 4, Curvist 8).
    explicit CLineAttributeDlg(int markers);
    ~CLineAttributeDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // Sets entry i (and its boxes); clears the modified mark.
    void SetEntry(int i, const LineAttribute& a);
    const LineAttribute& GetEntry(int i) const { return m_entries[std::size_t(i)]; }
    // Makes the window when there is none and shows it.
    void ShowDialog();
    void Apply();
    void Reset();
    bool IsModified() const { return m_modified; }
    // Called by Apply with the entries.
    std::function<void(const std::array<LineAttribute, kEntries>&)> onApply;

private:
    void ReadBoxes();
    void ShowEntry(int i);
    void SetModified();
    int m_markers;
    bool m_modified = false;
    std::array<LineAttribute, kEntries> m_entries {};
};

} // namespace velt::gauge
