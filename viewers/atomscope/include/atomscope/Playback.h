#pragma once
// How the viewer plays a trajectory: which step each tick of the playback
// timer shows, and what happens at the ends. The frame runs the timer
// (every delay × 10 ms) and shows the step Tick answers; the user interface
// stays live between ticks.
namespace velt::atomscope {

class Playback {
public:
    enum State { FastBackward = 0, Backward = 1, Stopped = 2, Forward = 3, FastForward = 4 };
    // At an end: stop, wrap to the other end, reverse once (then stop at
    // the start), reverse at every end.
    enum EndMode { EndStop = 0, EndWrap = 1, EndReverseOnce = 2, EndReverseAlways = 3 };

    State GetState() const { return m_state; }
    bool IsPlaying() const { return m_state != Stopped; }
    // Starts playing in state from step `from` (the slider's step); false,
    // changing nothing, when that state is already the current one.
    bool Start(State state, int from);
    void Stop() { m_state = Stopped; }
    // The step to show now (-1 when stopped), after which the next step and
    // the state move on by the end mode; storedSteps is the last step.
    int Tick(int storedSteps);

    int endMode = EndStop;
    int delay = 0; // 10 ms units between shown steps
    int skip = 2; // steps per shown step in fast play

private:
    State m_state = Stopped;
    int m_next = 0;
};

} // namespace velt::atomscope
