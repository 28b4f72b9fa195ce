#pragma once
// Gauge's document: ten slots, each the monitored series of one trajectory
// (.sim) as the trajectory reader delivers them, as a table of 29 series.
#include "gauge/GaugeDoc.h"

#include "VeltDB/KesDbSim.h"

namespace velt::gauge {

inline constexpr int kGaugeSlots = 10;
inline constexpr int kSeriesCount = 29;

class CStateSubDoc : public CGaugeSubDoc {
public:
    // Empties the slot, then reads the trajectory's header and series. A
    // file that cannot be opened or read leaves the slot empty.
    bool Load(const std::string& path, std::string& error) override;
    void Clear() override;
    // Series i (0 the time in ps, 1..28 as the graph selection numbers
    // them) of sampleCount values; null when the slot is empty.
    const float* Series(int i) const;
    float TimeStep() const { return m_timeStep; }

private:
    velt::db::KesDbSim m_sim;
    const float* m_series[kSeriesCount] = {};
    float m_timeStep = 0.0f;
};

class CStateDoc : public CGaugeDoc {
public:
    CStateDoc();
    CStateSubDoc* State(int slot) const { return static_cast<CStateSubDoc*>(GetSubDoc(slot)); }
};

} // namespace velt::gauge
