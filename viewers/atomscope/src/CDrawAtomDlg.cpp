/*
 * The dialogs that choose which atoms are drawn, how they are coloured and which pairs of atom
 * names are joined by distance. CDrawAtomDlg owns the colour and connection dialogs, and its Draw
 * button reloads the step through the view, which calls Apply on the new snapshot. Apply reads all
 * the controls, sets up the colour bar, colours the atoms and bonds of the selected groups and
 * hands the connection rows to the frame. Refill must run after a new file is read, because list
 * and combo lines stand for indices into the simulation's tables.
 */
#include "atomscope/CDrawAtomDlg.h"

#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CAtomscopeView.h"
#include "atomscope/GroupAtoms.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/SimDbAtomV.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/TblBond.h"
#include "VeltGC/GcBondV.h"
#include "VeltGC/KesGcSim.h"
#include "VeltGC/SimGcAtomV.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/ui/CommonDialogs.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

using platform::ui::Ctl;
using platform::ui::DlgItem;
using velt::base::Color4V;
using velt::db::KesDbSim;

namespace velt::atomscope {

namespace {

constexpr UINT kIdClose = ColourScaleDlg::kCloseId;
// A COLORREF holds red in its lowest byte, so 0x0000FF is red and 0x00FFFF yellow.
constexpr COLORREF kRowColours[CDAConnectionDlg::kRows] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                                          0x808080, 0xC0C0C0, 0x000080, 0x008000, 0x800000};
// Indexed by the colouring mode; the empty entry keeps the place of the element mode, which has no
// bar.
const char* const kBarTitles[] = {"", "Temperature", "Potential", "Internal Energy"};

// The constant exists for its initialiser: the template is registered during static
// initialisation, before a dialog can ask for it by IDD.
const bool registeredAtom = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDrawAtomDlg::IDD,
     "Atoms",
     false,
     {{{0, Ctl::Static, "Kinds to draw:"}},
      {{CDrawAtomDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 200, 160}},
      {{CDrawAtomDlg::IDC_COLOURING, Ctl::Button, "Colours..."},
       {CDrawAtomDlg::IDC_CONNECTION, Ctl::Button, "Connections..."}},
      {{0, Ctl::Stretch}, {CDrawAtomDlg::IDC_DRAW, Ctl::DefButton, "Draw"}, {kIdClose, Ctl::Button, "Close"}}}});

// WS_GROUP starts a new set of radio buttons, so the five colour modes exclude each other and the
// two range choices do so separately.
const bool registeredColoring = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDAColoringDlg::IDD,
     "Atom Colours",
     false,
     {{{CDAColoringDlg::IDC_ELEMENT, Ctl::Radio, "Element colours", WS_GROUP}},
      {{CDAColoringDlg::IDC_TEMPERATURE, Ctl::Radio, "Temperature"}},
      {{CDAColoringDlg::IDC_POTENTIAL, Ctl::Radio, "Potential energy"}},
      {{CDAColoringDlg::IDC_INTERNAL, Ctl::Radio, "Internal energy"}},
      {{CDAColoringDlg::IDC_ATTRIBUTE, Ctl::Radio, "Atom attribute"}},
      {{CDAColoringDlg::IDC_STEP_RANGE, Ctl::Radio, "Range of the step", WS_GROUP},
       {CDAColoringDlg::IDC_USER_RANGE, Ctl::Radio, "Range as typed"}},
      {{0, Ctl::Static, "Upper:"}, {CDAColoringDlg::IDC_UPPER, Ctl::Edit, ""}},
      {{0, Ctl::Static, "Lower:"}, {CDAColoringDlg::IDC_LOWER, Ctl::Edit, ""}},
      {{0, Ctl::Static, "Divisions (1 to 40):"}, {CDAColoringDlg::IDC_DIVISIONS, Ctl::Edit, ""}},
      {{CDAColoringDlg::IDC_ONLY_IN_RANGE, Ctl::Check, "Only atoms in the range"}},
      {{0, Ctl::Stretch}, {kIdClose, Ctl::Button, "Close"}}}});

std::vector<std::vector<DlgItem>> ConnectionRows()
{
    std::vector<std::vector<DlgItem>> rows;
    rows.push_back({{0, Ctl::Static, "On"},
                    {0, Ctl::Static, "Atom A"},
                    {0, Ctl::Static, "Atom B"},
                    {0, Ctl::Static, "From (Å)"},
                    {0, Ctl::Static, "To (Å)"},
                    {0, Ctl::Static, "Colour"}});
    // Every row takes six control ids by column: the switch, the two atom combos, the two
    // distances and the colour button. DoDataExchange, ReadRanges and OnCommand rely on these
    // column numbers.
    for (int r = 0; r < CDAConnectionDlg::kRows; ++r)
        rows.push_back({{CDAConnectionDlg::Id(r, 0), Ctl::Check, ""},
                        {CDAConnectionDlg::Id(r, 1), Ctl::DropList, "", 0, {}, 140},
                        {CDAConnectionDlg::Id(r, 2), Ctl::DropList, "", 0, {}, 140},
                        {CDAConnectionDlg::Id(r, 3), Ctl::Edit, "", 0, {}, 60},
                        {CDAConnectionDlg::Id(r, 4), Ctl::Edit, "", 0, {}, 60},
                        {CDAConnectionDlg::Id(r, 5), Ctl::Button, "", 0, {}, 40}});
    rows.push_back({{0, Ctl::Stretch}, {kIdClose, Ctl::Button, "Close"}});
    return rows;
}

const bool registeredConnection =
    platform::ui::RegisterDialogTemplate("AtomscopeUi", {CDAConnectionDlg::IDD, "Connections", false, ConnectionRows()});

// A number as the C library reads it (0 for anything else).
double NumberIn(const CString& text)
{
    return std::atof(text.GetString());
}

} // namespace

// Splits the bytes from red upwards and scales them to 0 to 1: 0x00FFFF gives red 1, green 1, blue
// 0, with alpha 1.
Color4V ColourOf(COLORREF c)
{
    return Color4V(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                   1.0f);
}

// ------------------------------------------------------------ colouring

BOOL CDAColoringDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Range and divisions matter only for the three modes that draw a colour bar.
    EnableValueControls(m_mode >= Temperature && m_mode <= Internal);
    return TRUE;
}

void CDAColoringDlg::DoDataExchange(CDataExchange* dx)
{
    ColourScaleDlg::DoDataExchange(dx);
    DDX_Check(dx, IDC_ONLY_IN_RANGE, m_onlyInRange);
}

// ---------------------------------------------------------- connections

CDAConnectionDlg::CDAConnectionDlg(CWnd* parent, CAtomscopeView* view) : CDialog(IDD, parent), m_view(view)
{
    for (int r = 0; r < kRows; ++r)
        m_rows[r].colour = kRowColours[r];
}

BOOL CDAConnectionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int r = 0; r < kRows; ++r)
        PaintSwatch(r);
    return TRUE;
}

// Only the switch and the two combos are exchanged here. ReadRanges takes the distances from the
// controls, and the colour changes in OnCommand.
void CDAConnectionDlg::DoDataExchange(CDataExchange* dx)
{
    for (int r = 0; r < kRows; ++r) {
        DDX_Check(dx, Id(r, 0), m_rows[r].on);
        DDX_CBIndex(dx, Id(r, 1), m_rows[r].atomA);
        DDX_CBIndex(dx, Id(r, 2), m_rows[r].atomB);
    }
}

BOOL CDAConnectionDlg::OnCommand(UINT id, UINT code)
{
    if (id == kIdClose) {
        // The window is only hidden, so the rows keep what was typed and Apply can still read
        // them.
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    // Finds the colour button of a row from its id: row 2 has offset 17, where 17 % 6 is 5, the
    // colour column, and 17 / 6 is 2. The lower bound is tested first because the subtraction is
    // unsigned and would wrap for smaller ids.
    if (id >= Id(0, 0) && id <= Id(kRows - 1, 5) && (id - Id(0, 0)) % 6 == 5) {
        const int r = int(id - Id(0, 0)) / 6;
        CColorDialog dlg(m_rows[r].colour, 0, this);
        if (dlg.DoModal() == IDOK) {
            m_rows[r].colour = dlg.GetColor();
            PaintSwatch(r);
        }
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CDAConnectionDlg::PaintSwatch(int row)
{
    CWnd* button = GetDlgItem(Id(row, 5));
    if (!button || !button->GetWidget())
        return;
    const COLORREF c = m_rows[row].colour;
    // The longest text, with three values of 255, has 62 characters.
    char css[96];
    std::snprintf(css, sizeof css, "background-color: rgb(%u, %u, %u); border: 1px solid black;", c & 0xFF,
                  (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    button->GetWidget()->setStyleSheet(css);
}

void CDAConnectionDlg::FillAtomCombo(UINT id)
{
    auto* combo = GetDlgItemAs<CComboBox>(id);
    if (!combo)
        return;
    combo->ResetContent();
    if (!m_view || !m_view->GetDocument())
        return;
    // One entry per distinct atom name of each kind, in kind order: the
    // index the connection drawable takes.
    const KesDbSim& sim = m_view->GetDocument()->GetSim();
    // The entries run on across the kinds: if kind 0 has two names and kind 1 has one, the name of
    // kind 1 is entry 2. The combo index goes unchanged into the connection record, so the order
    // must stay as it is.
    for (std::size_t k = 0; k < sim.kindAtomNames.size() && k < sim.kindName.size(); ++k)
        for (const CString& name : sim.kindAtomNames[k]) {
            CString entry;
            entry.Format("%s (%s)", name.GetString(), sim.kindName[k].GetString());
            combo->AddString(entry);
        }
}

// Sets the rows back for a new file. The atom choices are cleared because their indices belong to
// the earlier name list; colours and distances stay.
void CDAConnectionDlg::Refill()
{
    if (!GetWidget()) {
        Create(IDD, m_parent);
        UpdateData(FALSE);
    }
    for (int r = 0; r < kRows; ++r) {
        // A row that is on but has no atoms draws nothing, as SetConnectionRow passes over -1;
        // picking two atoms is then enough to use it.
        m_rows[r].on = 1;
        m_rows[r].atomA = m_rows[r].atomB = -1;
        CheckDlgButton(Id(r, 0), 1);
        for (int column : {1, 2}) {
            FillAtomCombo(Id(r, column));
            if (auto* combo = GetDlgItemAs<CComboBox>(Id(r, column)))
                combo->SetCurSel(-1);
        }
    }
}

// Brings each row's distances into order, with negative ones raised to 0: 3.2 and -1 become 0 and
// 3.2. An empty field counts as 0. The result goes to the members only; the typed text stays as it
// was.
void CDAConnectionDlg::ReadRanges()
{
    for (int r = 0; r < kRows; ++r) {
        double a = 0, b = 0;
        if (GetWidget()) {
            a = NumberIn(GetDlgItemText(Id(r, 3)));
            b = NumberIn(GetDlgItemText(Id(r, 4)));
        } else {
            a = m_rows[r].lower;
            b = m_rows[r].upper;
        }
        a = std::max(a, 0.0);
        b = std::max(b, 0.0);
        if (a > b)
            std::swap(a, b);
        m_rows[r].lower = a;
        m_rows[r].upper = b;
    }
}

// ------------------------------------------------------------ the dialog

CDrawAtomDlg::CDrawAtomDlg(CAtomscopeView* view)
    : CDialog(IDD, view), m_view(view), m_coloring(std::make_unique<CDAColoringDlg>(view)),
      m_connection(std::make_unique<CDAConnectionDlg>(view, view))
{
}

CDrawAtomDlg::~CDrawAtomDlg() = default;

BOOL CDrawAtomDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_DRAW:
        m_view->Init();
        // Set before the reload, since the view applies this dialog only while atoms are shown.
        m_view->m_showAtoms = 1;
        m_view->ReloadStep(TRUE);
        m_view->Draw();
        return TRUE;
    case IDC_COLOURING:
        if (!m_coloring->GetWidget()) {
            m_coloring->Create(CDAColoringDlg::IDD, m_view);
            m_coloring->UpdateData(FALSE);
        }
        m_coloring->ShowWindow(SW_SHOW);
        return TRUE;
    case IDC_CONNECTION:
        // Only the first opening fills the rows, because Refill would clear the atoms picked
        // since.
        if (!m_connection->GetWidget())
            m_connection->Refill();
        m_connection->ShowWindow(SW_SHOW);
        return TRUE;
    case kIdClose: ShowWindow(SW_HIDE); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDrawAtomDlg::Refill()
{
    // The window is created even if it is not shown, because Apply takes the selected groups from
    // its list box.
    if (!GetWidget()) {
        Create(IDD, m_view);
        UpdateData(FALSE);
    }
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST)) {
        list->ResetContent();
        const KesDbSim& sim = m_view->GetDocument()->GetSim();
        // Line g of the list stands for display group g, which is how Apply uses it, so no group
        // may be left out or moved. Everything starts selected.
        for (int g = 0; g < sim.groupCount && std::size_t(g) < sim.groupName.size(); ++g) {
            list->AddString(sim.groupName[std::size_t(g)]);
            list->SetSel(g, TRUE);
        }
    }
    if (!m_coloring->GetWidget()) {
        m_coloring->Create(CDAColoringDlg::IDD, m_view);
        m_coloring->UpdateData(FALSE);
    }
    // The combos list the atom names of the file, so they are filled again each time, while the
    // colour dialog keeps its mode and range.
    m_connection->Refill();
}

void CDrawAtomDlg::SetColouringMode(int mode)
{
    m_coloring->m_mode = mode;
    // The radio buttons have to follow the member, or the next Apply would read the old mode back
    // from them.
    if (m_coloring->GetWidget())
        m_coloring->UpdateData(FALSE);
}

// Works on a snapshot that has just been rebuilt. The order matters: controls are read first, then
// the bar gets its range, and only then are atoms coloured, because ColourAtom looks its colours
// up in the bar.
void CDrawAtomDlg::Apply()
{
    if (m_coloring->GetWidget())
        m_coloring->UpdateData(TRUE);
    m_coloring->ReadRange();
    if (m_connection->GetWidget())
        m_connection->UpdateData(TRUE);
    m_connection->ReadRanges();

    const int mode = m_coloring->m_mode;
    const KesDbSim& sim = m_view->GetDocument()->GetSim();
    velt::gc::GcColorBar* bar = m_view->GetFirstBar();
    if (mode >= CDAColoringDlg::Temperature && mode <= CDAColoringDlg::Internal) {
        bar->setTitle(kBarTitles[mode]);
        double lower = m_coloring->m_lower, upper = m_coloring->m_upper;
        // Unless the typed range is chosen, the extremes held by the simulation for the step are
        // used.
        if (m_coloring->m_rangeMode != 1) {
            const std::pair<double, double> ranges[] = {{sim.temperatureMin, sim.temperatureMax},
                                                        {sim.potentialMin, sim.potentialMax},
                                                        {sim.energyMin, sim.energyMax}};
            // The modes with a bar start at 1 and the table at 0: the mode titled Potential is 2
            // and takes entry 1.
            lower = ranges[mode - 1].first;
            upper = ranges[mode - 1].second;
        }
        int err = 0;
        bar->set(static_cast<float>(lower), static_cast<float>(upper), m_coloring->m_divisions, &err);
        m_view->ShowFirstBar(1);
        m_view->GetViewAttrDlg()->Hide();
    } else if (mode == CDAColoringDlg::Attribute) {
        m_view->ShowFirstBar(0);
        m_view->GetViewAttrDlg()->Show();
    } else {
        m_view->ShowFirstBar(0);
        m_view->GetViewAttrDlg()->Hide();
    }

    velt::gc::KesGcSim& frame = *m_view->GetSnapshot();
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST)) {
        for (int i = 0; i < list->GetCount(); ++i) {
            // GetSel answers a negative value on error, which counts as not selected.
            const int selected = list->GetSel(i) > 0 ? 1 : 0;
            frame.EnableMol(i, selected);
            if (!selected)
                continue;
            ForGroupAtoms(
                frame, i, [this](velt::gc::SimGcAtomV& atom) { ColourAtom(atom); },
                [](velt::gc::GcBondV& bond) {
                    // Bonds take the table colour of their name whatever the atom mode is; one
                    // without a database bond keeps its colour.
                    if (bond.GetDb())
                        bond.SetColor(velt::db::TblBond::GetColor(velt::db::TblBond::FindIndex(bond.GetDb()->GetName())));
                });
        }
    }

    velt::gc::KesGcConnection& connection = *frame.GetConnection();
    for (int r = 0; r < CDAConnectionDlg::kRows; ++r) {
        const CDAConnectionDlg::Row& row = m_connection->m_rows[r];
        // The upper distance is passed before the lower one; both are doubles, so the compiler
        // would not notice a swap.
        SetConnectionRow(connection, r, row.on, row.atomA, row.atomB, row.upper, row.lower, row.colour);
    }
}

void CDrawAtomDlg::SetConnectionRow(velt::gc::KesGcConnection& connection, int row, int on, int atomA, int atomB,
                                    double upper, double lower, COLORREF colour)
{
    // A row that is off or lacks an atom writes nothing, and a row outside the frame's fixed
    // number of records is refused before it is used as an index.
    if (!on || atomA == -1 || atomB == -1 || row < 0 || row >= velt::gc::KesGcConnection::kRecords)
        return;
    velt::gc::KesGcConnection::Record& r = connection.records[row];
    r.nameA = atomA;
    r.nameB = atomB;
    r.maxDistance = upper;
    r.minDistance = lower;
    r.colour = ColourOf(colour);
}

void CDrawAtomDlg::ColourAtom(velt::gc::SimGcAtomV& atom)
{
    // Enabled first, as the range test below may switch the atom off again.
    atom.EnableAtom(1);
    const velt::db::DbAtomV* db = atom.GetDb();
    if (!db)
        return;
    const int mode = m_coloring->m_mode;
    // Starts from the present colour, which stays when no case below sets another.
    Color4V colour = atom.GetColor();
    switch (mode) {
    case CDAColoringDlg::Element: colour = velt::db::TblAtom::GetColor(velt::db::TblAtom::FindRegIndex(db->GetName())); break;
    case CDAColoringDlg::Temperature:
    case CDAColoringDlg::Potential:
    case CDAColoringDlg::Internal: {
        const auto* a = dynamic_cast<const velt::db::SimDbAtomV*>(db);
        // Temperature and energies exist only in SimDbAtomV; an atom of another type keeps its
        // colour and stays visible.
        if (!a)
            break;
        const double value = mode == CDAColoringDlg::Temperature ? a->temperature
            : mode == CDAColoringDlg::Potential                  ? a->potentialEnergy
                                                                 : a->internalEnergy;
        const velt::gc::GcColorBar* bar = m_view->GetFirstBar();
        float r = 0, g = 0, b = 0;
        bar->getColord(value, &r, &g, &b);
        colour = Color4V(r, g, b, 1.0f);
        // Both ends belong to the range: with a bar from 100 to 300, an atom at 300 stays and one
        // at 350 is hidden. The test is written as a negation, so a value that is not a number is
        // hidden too.
        if (m_coloring->m_onlyInRange && !(bar->getMin() <= value && value <= bar->getMax()))
            atom.EnableAtom(0);
        break;
    }
    case CDAColoringDlg::Attribute:
        switch (db->flag) {
        case 0: colour = Color4V(0, 255, 0, 255); break;
        case 1: colour = Color4V(255, 255, 0, 255); break;
        case 2: {
            // Atoms with flag 2 get one of two colours, depending on whether vectorA has a
            // component other than zero.
            const velt::base::Vertex3D& v = db->vectorA;
            colour = (v.x != 0 || v.y != 0 || v.z != 0) ? Color4V(0, 255, 255, 255) : Color4V(0, 0, 255, 255);
            break;
        }
        case 3: colour = Color4V(255, 0, 255, 255); break;
        default: break;
        }
        break;
    default: break;
    }
    atom.SetColor(colour);
}

} // namespace velt::atomscope
