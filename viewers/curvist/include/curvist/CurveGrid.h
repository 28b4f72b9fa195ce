#pragma once
// The curve grid of the graph settings: a header row and one row per curve
// of the loaded slots, four columns (slot, drawn tick, running number of the
// drawn curve, title). Only the tick column can be changed; a change
// renumbers the drawn curves and notifies the owner (CN_TICKED).
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

class QTableWidget;

namespace velt::curvist {

struct GridRow {
    int slot = 1;
    bool ticked = false;
    std::string title;
};

class CCurveGrid : public CWnd {
public:
    static constexpr char kKind[] = "CurveGrid";
    enum : UINT { CN_TICKED = 0x0F01 };
    // Column widths of columns 0, 1, 2 (column 3 takes the rest).
    static constexpr int kWidths[3] = {60, 50, 60};

    void SetRows(const std::vector<GridRow>& rows);
    int GetRowCount() const;
    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    // Column 2: the ticked rows numbered 1, 2, 3 ... in row order.
    void Renumber();
    std::string GetCellText(int row, int column) const;
    // Whether a cell takes edits: only the tick column.
    static bool IsEditable(int column) { return column == 1; }
    QTableWidget* Table() const;
    void OnCellChanged(int row, int column);

private:
    bool m_filling = false;
};

} // namespace velt::curvist
