#pragma once
// The two potential-library stores as the library dialogs show them: the
// folder tree below the Common and the Personal root, where a folder
// without sub-folders is a library and the others only group libraries.
// Folders are listed sorted by name (the file system's order is arbitrary).
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

inline constexpr UINT kMsgNotALibrary = 250;
inline constexpr UINT kStrColLibName = 5202, kStrColLocation = 5203;

// Root indices as callers keep them.
enum PotLibRoot { kRootCommon = 0, kRootPersonal = 1, kRootNone = 2 };

struct PotLibFolder {
    CString name;
    std::vector<std::unique_ptr<PotLibFolder>> children;
    PotLibFolder* parent = nullptr;
    int root = kRootNone; // the store the folder lies in
    bool IsLibrary() const { return parent != nullptr && children.empty(); }
};

struct PotLibInfo {
    CString name;
    CString path; // the folder that holds the library: root, "/" and folder
    int root = kRootNone;
    CString folder; // relative, "/"-separated, no leading separator
};

class PotLibStore {
public:
    // Reads both roots (folder kinds 5 and 17) from the disk; a missing
    // root has no children.
    void Scan();
    PotLibFolder& GetRoot(int root) { return root == kRootCommon ? m_common : m_personal; }
    const CString& GetRootFolder(int root) const { return root == kRootCommon ? m_commonDir : m_personalDir; }

    // Every library, depth first in tree order, Common first.
    std::vector<const PotLibFolder*> GetLibraries() const;
    PotLibInfo GetInfo(const PotLibFolder* library) const;
    // The list's location text: "Common" or "Personal" and the relative
    // folder behind a "/".
    CString GetLocation(const PotLibFolder* library) const;
    // The description beside a library, its lines each ended by "\r\n";
    // empty when there is none or it cannot be read.
    CString ReadDescription(const PotLibFolder* library) const;
    // The library a caller's path and name stand for; null when the path is
    // outside both roots or no such library exists. Trailing separators of
    // the path and either separator inside it are accepted.
    const PotLibFolder* Find(const CString& path, const CString& name) const;

private:
    PotLibFolder m_common, m_personal;
    CString m_commonDir, m_personalDir;
};

} // namespace velt::ff

#pragma GCC visibility pop
