#include "atomscope/Playback.h"

#include <algorithm>

namespace velt::atomscope {

bool Playback::Start(State state, int from)
{
    if (state == m_state)
        return false;
    m_state = state;
    m_next = from;
    return true;
}

int Playback::Tick(int storedSteps)
{
    if (m_state == Stopped)
        return -1;
    const int last = std::max(storedSteps, 0);
    const int shown = std::clamp(m_next, 0, last);
    const int fast = std::max(skip, 1);
    // A reversal starts the other direction at the step just shown, so
    // the end step shows twice.
    switch (m_state) {
    case Forward:
    case FastForward:
        if (shown == last) {
            if (endMode == EndStop)
                m_state = Stopped;
            else if (endMode == EndWrap)
                m_next = 0;
            else {
                m_state = m_state == Forward ? Backward : FastBackward;
                m_next = shown;
            }
        } else {
            m_next = m_state == Forward ? shown + 1 : std::min(shown + fast, last);
        }
        break;
    case Backward:
    case FastBackward:
        if (shown > 0) {
            m_next = m_state == Backward ? shown - 1 : std::max(shown - fast, 0);
        } else if (endMode == EndStop || endMode == EndReverseOnce) {
            m_state = Stopped;
        } else if (endMode == EndWrap) {
            m_next = last;
        } else {
            m_state = m_state == Backward ? Forward : FastForward;
            m_next = shown;
        }
        break;
    case Stopped: break;
    }
    return shown;
}

} // namespace velt::atomscope
