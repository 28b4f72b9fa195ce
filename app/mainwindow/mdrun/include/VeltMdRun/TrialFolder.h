#pragma once
// A folder of its own under the system's temporary folder, for a check, an
// estimate or the engine's look at an input before a run; it goes, with
// what was left in it, with the object, or at an end of the program that
// its user did not choose.
#include "platform/CString.h"
#include "platform/EndingSteps.h"

#include <optional>
#include <string>

namespace velt::mainwin {

class TrialFolder {
public:
    TrialFolder();
    ~TrialFolder();
    TrialFolder(const TrialFolder&) = delete;
    TrialFolder& operator=(const TrialFolder&) = delete;

    bool Made() const { return !m_path.IsEmpty(); }
    const CString& Path() const { return m_path; }
    // Why no folder could be made.
    const CString& Cause() const { return m_cause; }
    // Writes bytes whole as the file name in the folder; false with the
    // cause when it could not.
    bool WriteFile(const CString& name, const std::string& bytes, CString& cause) const;

private:
    CString m_path, m_cause;
    std::optional<platform::EndingStep> m_atEnd;
};

} // namespace velt::mainwin
