#pragma once
// What a run reports to its host while it goes on: the callbacks of the
// run-progress program, reached through the parent process.
#include <vector>

class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual void SetMaxStep(int step) = 0;
    virtual void SetCurrentStep(int step) = 0;
    // Asks the host whether the run is cancelled and whether it is displayed.
    virtual void Poll(bool& canceled, bool& displayed) = 0;
    virtual void SendBlock(const std::vector<unsigned char>& block) = 0;
};
