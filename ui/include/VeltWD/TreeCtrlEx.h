#pragma once
// A tree control of folders.
#include "platform/ui/Controls.h"

#include <list>

#pragma GCC visibility push(default)

namespace velt::wd {

class CTreeCtrlEx : public CTreeCtrl {
public:
    void ExpandRoot(HTREEITEM item);
    void ExpandBranch(HTREEITEM item);
    void ExpandAll();
    // Adds every sub-folder of path below parent, recursively, sorted by name.
    void CreateDirectories(HTREEITEM parent, CString path);
    // Walks "a\b\c" (or "a/b/c") down from item; null when a part is missing.
    HTREEITEM FindDirectory(HTREEITEM item, CString relativePath);
    BOOL SetLastItemsImage(HTREEITEM item, int image, int selectedImage);
    BOOL CreateLastItemsList(HTREEITEM item, std::list<HTREEITEM>& list);
};

} // namespace velt::wd

#pragma GCC visibility pop
