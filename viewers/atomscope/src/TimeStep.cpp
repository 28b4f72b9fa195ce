#include "atomscope/TimeStep.h"

#include "atomscope/CAtomscopeDoc.h"

namespace velt::atomscope {

double TimeStep::GetTime() const
{
    if (!m_doc || !m_doc->IsHeaderLoaded())
        return 0.0;
    const auto& sim = m_doc->GetSim();
    if (m_step < 1 || m_step > sim.storedSteps || std::size_t(m_step) > sim.stepTime.size())
        return 0.0;
    return sim.stepTime[std::size_t(m_step - 1)];
}

} // namespace velt::atomscope
