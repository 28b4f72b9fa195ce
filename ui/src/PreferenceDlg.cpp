/*
 * Edits four display colours that are kept in the registry. The constructor loads the stored
 * values or their defaults, and OnInitDialog copies them into working colours. The colour buttons
 * and the Default button alter only these working copies, which OnPaint shows. OnOK copies back
 * the ones that differ and passes them to WriteColor, so Cancel discards the edits.
 */
#include "VeltWD/PreferenceDlg.h"
#include "ColorBox.h"
#include "VeltDB/CRegManager.h"
#include "platform/ui/CommonDialogs.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const char* const kSection = "Common Environment";

const bool registeredPreferenceDlg = [] {
    // The picture item reserves the space between label and button where OnPaint draws the colour
    // box.
    auto row = [](UINT st, const char* label, UINT button) {
        return std::vector<platform::ui::DlgItem> {
            {st, Ctl::Static, label}, {0, Ctl::Picture, "", 0, {}, 90, 22}, {button, Ctl::Button, "Change..."}};
    };
    return platform::ui::RegisterDialogTemplate("VeltWD",
                                                {CPreferenceDlg::IDD,
                                                 "Preferences",
                                                 false,
                                                 {row(8095, "Background", 8091),
                                                  row(8096, "Foreground", 8092),
                                                  row(8097, "MD cell", 8093),
                                                  row(8098, "Highlight", 8094),
                                                  {{CPreferenceDlg::IDC_DEFAULT, Ctl::Button, "Default"},
                                                   {0, Ctl::Stretch},
                                                   {IDOK, Ctl::DefButton, "OK"},
                                                   {IDCANCEL, Ctl::Button, "Cancel"}}}});
}();

DWORD ReadDword(const char* name, DWORD def)
{
    CRegManager reg;
    return reg.GetProfileDword(kSection, name, def);
}

} // namespace

const DWORD CPreferenceDlg::m_colDefBg = 0x000000;
const DWORD CPreferenceDlg::m_colDefFg = 0xFFFFFF;
const DWORD CPreferenceDlg::m_colDefMd = 0x00FF00;
// Colours are in COLORREF order, 0x00BBGGRR, as the colour picker uses them, so this value is red.
const DWORD CPreferenceDlg::m_colDefHl = 0x0000FF;
const int CPreferenceDlg::m_nDefStyle = 1;
const int CPreferenceDlg::m_nDefMaterial = 0;

// The stored preferences are read at construction, so the members are filled before the dialog is
// ever shown. Style and material pass through DWORD because that is the type ReadDword handles.
CPreferenceDlg::CPreferenceDlg(CWnd* parent)
    : CDialog(IDD, parent), m_colBg(ReadDword("BackgroundColor", m_colDefBg)),
      m_colFg(ReadDword("ForegroundColor", m_colDefFg)), m_colMd(ReadDword("MdCellColor", m_colDefMd)),
      m_colHl(ReadDword("HighlightColor", m_colDefHl)),
      m_nStyle(static_cast<int>(ReadDword("Style", static_cast<DWORD>(m_nDefStyle)))),
      m_nMaterial(static_cast<int>(ReadDword("Material", static_cast<DWORD>(m_nDefMaterial))))
{
}

void CPreferenceDlg::WriteDword(const char* name, DWORD value)
{
    // Registry failures are not reported: the next read yields the default.
    CRegManager reg;
    reg.WriteProfileDword(kSection, name, value);
}

// The order must match kStaticIds and kButtonIds, since a single index picks label, button and
// colour together. The index must be 0 to 3.
DWORD* CPreferenceDlg::Working(int i)
{
    DWORD* w[4] = {&m_colWorkBg, &m_colWorkFg, &m_colWorkMd, &m_colWorkHl};
    return w[i];
}

BOOL CPreferenceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Starting again from the current colours on each opening drops edits left over from a
    // cancelled run.
    m_colWorkBg = m_colBg;
    m_colWorkFg = m_colFg;
    m_colWorkMd = m_colMd;
    m_colWorkHl = m_colHl;
    return TRUE;
}

void CPreferenceDlg::OnPaint()
{
    CPaintDC dc(this);
    for (int i = 0; i < 4; ++i) {
        CRect st = ItemRect(*this, kStaticIds[i]), bt = ItemRect(*this, kButtonIds[i]);
        // The box spans the gap between label and button, two units clear of each, and takes its
        // height from the button. Its position is computed on every paint, so it follows the
        // layout.
        PaintColorBox(dc, CRect(st.right + 2, bt.top, bt.left - 2, bt.bottom), *Working(i));
    }
}

BOOL CPreferenceDlg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED) {
        for (int i = 0; i < 4; ++i) {
            if (id != kButtonIds[i])
                continue;
            // CC_RGBINIT opens the picker on the working colour, so a second change starts from
            // the first one and not from the stored value.
            CColorDialog dlg(*Working(i), CC_FULLOPEN | CC_RGBINIT, this);
            if (dlg.DoModal() == IDOK) {
                *Working(i) = dlg.GetColor();
                Invalidate();
            }
            return TRUE;
        }
        // Only the working colours go back to the defaults; nothing is stored until OK, and style
        // and material are not touched.
        if (id == IDC_DEFAULT) {
            m_colWorkBg = m_colDefBg;
            m_colWorkFg = m_colDefFg;
            m_colWorkMd = m_colDefMd;
            m_colWorkHl = m_colDefHl;
            Invalidate();
            return TRUE;
        }
    }
    return CDialog::OnCommand(id, code);
}

void CPreferenceDlg::OnOK()
{
    // Ties a current colour to its working copy and its registry value name. The names must equal
    // those the constructor reads, or a saved colour would not come back.
    struct Pair {
        DWORD* current;
        DWORD work;
        const char* name;
    };
    const Pair pairs[] = {{&m_colBg, m_colWorkBg, "BackgroundColor"},
                          {&m_colFg, m_colWorkFg, "ForegroundColor"},
                          {&m_colMd, m_colWorkMd, "MdCellColor"},
                          {&m_colHl, m_colWorkHl, "HighlightColor"}};
    for (const Pair& p : pairs) {
        // An unchanged colour causes no write.
        if (p.work == *p.current)
            continue;
        *p.current = p.work;
        WriteColor(p.name, p.work);
    }
    CDialog::OnOK();
}

} // namespace velt::wd
