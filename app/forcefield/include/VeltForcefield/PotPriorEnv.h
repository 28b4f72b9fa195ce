#pragma once
// The ordered priority rules of "priority.ini": loaded from the Personal
// potential-library root when the file exists there, else from the Common
// root; always saved to the Personal root.
#include "VeltForcefield/PotPriorRule.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

class PotPriorEnv {
public:
    PotPriorEnv();
    virtual ~PotPriorEnv() = default;
    PotPriorEnv(const PotPriorEnv&) = delete;
    PotPriorEnv& operator=(const PotPriorEnv&) = delete;

    BOOL Load();
    // FALSE when the Personal root is not set or the file cannot be
    // written; the file then stays as it was.
    BOOL Save();

    int GetCount() const { return static_cast<int>(m_rules.size()); }
    PotPriorRule* GetAt(int index) const;
    void Add(PotPriorRule* rule);
    void RemoveAt(int index);
    void MoveUp(int index);
    void MoveDown(int index);

    const CString& GetLoadPath() const { return m_loadPath; }
    const CString& GetSavePath() const { return m_savePath; }

    static constexpr const char* kFileName = "priority.ini";
    static constexpr const char* kSection = "PRIORITY";
    static constexpr int kValueLength = 1023;

private:
    CString m_loadPath;
    CString m_savePath;
    std::vector<std::unique_ptr<PotPriorRule>> m_rules;
};

} // namespace velt::ff

#pragma GCC visibility pop
