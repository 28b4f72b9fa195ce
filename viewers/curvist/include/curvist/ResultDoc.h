#pragma once
// Curvist's document: the slot document of the monitoring viewer with two
// slots, each holding the curves of one analysis result file.
#include "gauge/GaugeDoc.h"

#include "analysis/ResultRead.h"

namespace velt::curvist {

inline constexpr int kResultSlots = 2;

class CSelfDriftSubDoc : public velt::gauge::CGaugeSubDoc {
public:
    // Reads the file as its kind; a file that cannot be read leaves the slot
    // as it was.
    bool Load(const std::string& path, std::string& error) override;
    void Clear() override;
    const velt::analysis::ResultCurves& Curves() const { return m_curves; }
    int Rows() const { return m_curves.rows; }
    int CurveTotal() const { return loaded ? m_curves.curves + m_curves.secondCurves : 0; }

private:
    velt::analysis::ResultCurves m_curves;
};

class CSelfDriftDoc : public velt::gauge::CGaugeDoc {
public:
    CSelfDriftDoc();
    CSelfDriftSubDoc* Result(int slot) const { return static_cast<CSelfDriftSubDoc*>(GetSubDoc(slot)); }
    // The curves of both groups of a loaded slot, else 0.
    int CurveTotal(int slot) const;
};

} // namespace velt::curvist
