/*
 * Shows the elements as a grid of buttons and ends with the atomic number of the one clicked. The
 * grid is built once during static initialization, where PlaceOf gives each element its cell and
 * ButtonId its control id. At run time AtomicNumberOf turns the clicked id back into a number, so
 * the two id functions must stay exact inverses.
 */
#include "VeltWD/PeriodicTableDlg.h"
#include "ElementSymbols.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

// Row and column (0-based, 18 groups) of each element in the table; the
// lanthanides and actinides after La and Ac go to rows 8 and 9.
void PlaceOf(int z, int& row, int& col)
{
    // First atomic number of each period, indexed by row.
    static const int periodStart[] = {1, 3, 11, 19, 37, 55, 87};
    if (z <= 2) {
        row = 0;
        col = z == 1 ? 0 : 17;
        return;
    }
    if ((z >= 58 && z <= 71) || (z >= 90 && z <= 103)) {
        row = z <= 71 ? 8 : 9;
        col = 3 + (z <= 71 ? z - 58 : z - 90);
        return;
    }
    // Walks up from the last period: z = 26 stops at row 3, which starts at 19, so k and the
    // column are both 7.
    for (row = 6; row > 0 && z < periodStart[row]; --row) { }
    int k = z - periodStart[row];
    // Rows 1 and 2 skip ten columns after the second element: z = 13 has k = 2 and lands in column
    // 12.
    if (row <= 2) {
        col = k < 2 ? k : k + 10;
        return;
    }
    if (row >= 5 && k > 2)
        k -= 14; // past the f block
    col = k;
}

const bool registeredPeriodicTableDlg = [] {
    std::vector<std::vector<DlgItem>> grid(10, std::vector<DlgItem>(18, DlgItem {0, Ctl::Static, ""}));
    for (int z = 1; z <= kElementCount; ++z) {
        int row = 0, col = 0;
        PlaceOf(z, row, col);
        grid[static_cast<size_t>(row)][static_cast<size_t>(col)] =
            DlgItem {CPeriodicTableDlg::ButtonId(z), Ctl::Button, kElementSymbols[z - 1], 0, {}, 34, 26};
    }
    // PlaceOf puts no element in row 7, so it can become a thin spacer above the two f-block rows.
    grid[7] = {{0, Ctl::Static, "", 0, {}, 0, 8}};
    grid.push_back({{0, Ctl::Stretch}, {IDCANCEL, Ctl::Button, "Cancel"}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CPeriodicTableDlg::IDD, "Periodic Table", false, grid});
}();

} // namespace

CPeriodicTableDlg::CPeriodicTableDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

UINT CPeriodicTableDlg::ButtonId(int z)
{
    if (z < 1 || z > kElementCount)
        return 0;
    // Id 1044 is left out: z = 28 gives 1043 and z = 29 gives 1045.
    return static_cast<UINT>(z <= 28 ? 1015 + z : 1016 + z);
}

int CPeriodicTableDlg::AtomicNumberOf(UINT id)
{
    if (id >= 1016 && id <= 1043)
        return static_cast<int>(id) - 1015;
    if (id >= 1045 && id <= 1119)
        return static_cast<int>(id) - 1016;
    return 0;
}

BOOL CPeriodicTableDlg::OnCommand(UINT id, UINT code)
{
    if (int z = AtomicNumberOf(id); z > 0 && code == BN_CLICKED) {
        m_nAtomicNumber = z;
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::wd
