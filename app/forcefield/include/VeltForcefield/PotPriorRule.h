#pragma once
// One priority rule: which entries it serves (intramolecular, intermolecular
// or both), which atom names it accepts, and which library it picks.
#include "platform/CString.h"
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::ff {

class PotPriorRule {
public:
    PotPriorRule() = default;
    PotPriorRule(const PotPriorRule&) = default;
    PotPriorRule& operator=(const PotPriorRule&) = default;

    CString GetKey() const { return m_key; }
    CString GetValue1() const { return m_kind; }
    CString GetValue2() const { return m_atomList; }
    CString GetValue3() const { return m_root; }
    CString GetValue4() const { return m_folder; }
    CString GetValue5() const { return m_library; }

    // 0 "INTRA", 1 "INTER", anything else "*".
    void SetKind(int index);
    int GetKindIndex() const;
    // 0 "Common", 1 "Personal", anything else "-".
    void SetRoot(int index);
    int GetRootIndex() const;
    CString GetRootLabel() const;

    // The values of a rule are stored joined by colons, and runs of colons
    // read back as one: a text holding a colon is refused (FALSE, the old
    // value stays). An empty folder or library stores "-"; an empty atom
    // list is refused (it would vanish from the stored value).
    BOOL SetAtomList(const char* list);
    BOOL SetFolder(const char* text);
    BOOL SetLibrary(const char* text);
    CString GetAtomList() const { return m_atomList; }
    CString GetFolder() const;
    CString GetLibrary() const;

    CString GetRootFolder() const;
    // The folder that holds the library folder: the root and the folder.
    CString GetLibraryFolder() const;
    BOOL MatchesAtom(const char* name) const;

    // Used by the rule set when loading and saving.
    void SetKey(const CString& key) { m_key = key; }
    void SetStoredValues(const CString& kind, const CString& atomList, const CString& root, const CString& folder,
                         const CString& library);
    // The stored form "kind:atoms:root:folder:library"; an empty value is
    // written in a form that keeps its meaning and its place.
    CString FormatStoredValue() const;

    static constexpr UINT kStrCommon = 5346;
    static constexpr UINT kStrPersonal = 5347;

private:
    CString m_key = "XXX";
    CString m_kind = "*";
    CString m_atomList = "*";
    CString m_root = "-";
    CString m_folder = "-";
    CString m_library = "-";
};

} // namespace velt::ff

#pragma GCC visibility pop
