#pragma once
// A stored step of the open trajectory and its time. Step 0 is the initial
// configuration; 1 … the number of stored steps are the stored steps.

namespace velt::atomscope {

class CAtomscopeDoc;

class TimeStep {
public:
    explicit TimeStep(const CAtomscopeDoc* doc) : m_doc(doc) { }
    virtual ~TimeStep() = default;

    void SetStep(int step) { m_step = step; }
    int GetStep() const { return m_step; }
    // ps; 0 for step 0, for a step past the stored steps and without a
    // time table.
    double GetTime() const;

private:
    const CAtomscopeDoc* m_doc;
    int m_step = 0;
};

} // namespace velt::atomscope
