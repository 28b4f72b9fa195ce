/*
 * Reads a trajectory into a slot's sub-document and offers its values as a numbered table of float
 * series. Load opens and reads the file, checks the lengths, converts units and only then points
 * the table into the vectors of m_sim, which Series hands out while loaded is set.
 */
#include "gauge/StateDoc.h"

#include "VeltBS/CFile64.h"

#include <new>
#include "VeltBS/FsException.h"
#include "platform/Paths.h"

using velt::base::CFile64;
using velt::base::FsException;

namespace velt::gauge {

// Drops only the pointers and the loaded mark; the vectors in m_sim, path and title stay.
void CStateSubDoc::Clear()
{
    for (auto& s : m_series)
        s = nullptr;
    sampleCount = 2;
    loaded = 0;
}

// The pointer leads into m_sim, so callers must not keep it across another Load.
const float* CStateSubDoc::Series(int i) const
{
    return loaded && i >= 0 && i < kSeriesCount ? m_series[i] : nullptr;
}

// On failure the slot ends up unloaded, yet path and title already name the file that failed.
bool CStateSubDoc::Load(const std::string& file, std::string& error)
{
    Clear();
    path = file;
    title = FileTitle(file);
    CFile64 in;
    CFileException cause;
    if (!in.Open(platform::ToNativePath(file).c_str(), CFile::modeRead | CFile::shareDenyWrite, &cause)) {
        error = "The file " + file + " cannot be opened: " + cause.DescribeCause().str() + ".";
        return false;
    }
    try {
        m_sim.ReadHead(&in);
    } catch (const FsException& e) {
        // The reader's own words say what it found, where it found it.
        if (!e.detail.empty())
            error = "The file " + file + " cannot be read as a trajectory: " + e.detail;
        else
            error = "The file " + file +
                (e.cause == FsException::badRecordLength ? " holds a record of the wrong length."
                                                         : " cannot be read as a trajectory.");
        return false;
    } catch (const std::bad_alloc&) {
        error = "The file " + file + " cannot be read: there is not enough memory to read it.";
        return false;
    } catch (const CFileException& e) {
        error = "The file " + file + " cannot be read: " + std::string(e.Describe().GetString()) + ".";
        return false;
    }
    const int n = m_sim.storedSteps;
    // Every series must hold a value per stored step.
    auto fits = [n](const std::vector<float>& v) { return int(v.size()) >= n; };
    // A negative n would pass every fits test, hence its own check. Longer vectors are accepted; a
    // shorter one would let a reader of sampleCount values run past its end.
    bool ok = n >= 0 && fits(m_sim.stepTime) && fits(m_sim.density);
    for (const auto& v : m_sim.monitor)
        ok = ok && fits(v);
    for (const auto& v : m_sim.extra)
        ok = ok && fits(v);
    if (!ok) {
        error = "The file " + file + " cannot be read as a trajectory.";
        return false;
    }
    for (float& d : m_sim.density)
        d *= 1e24f;
    // The reader gives U, H and the energy terms in J; the integrator's
    // conserved energy comes in the trajectory's unit of 1e7 J.
    for (float& e : m_sim.monitor[5])
        e *= 1e7f;
    m_series[0] = m_sim.stepTime.data();
    for (int i = 0; i < 12; ++i)
        m_series[1 + i] = m_sim.monitor[i].data();
    // Density takes index 13, so monitor series shift by one before it and by two after:
    // monitor[5] is series 6, monitor[11] is 12 and monitor[12] is 14.
    m_series[13] = m_sim.density.data();
    for (int i = 12; i < velt::db::KesDbSim::kMonitorSeries; ++i)
        m_series[2 + i] = m_sim.monitor[i].data();
    for (int i = 0; i < velt::db::KesDbSim::kExtraSeries; ++i)
        m_series[23 + i] = m_sim.extra[i].data();
    m_timeStep = m_sim.timeStep;
    sampleCount = n;
    // Set last, because Series gives null until then.
    loaded = 1;
    return true;
}

CStateDoc::CStateDoc() : CGaugeDoc(kGaugeSlots)
{
    std::vector<std::unique_ptr<CGaugeSubDoc>> slots;
    for (int i = 0; i < kGaugeSlots; ++i)
        slots.push_back(std::make_unique<CStateSubDoc>());
    SetSubDocs(std::move(slots));
}

} // namespace velt::gauge
