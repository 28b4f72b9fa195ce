/*
 * Expands, fills and searches a tree control by walking its items recursively through first child
 * and next sibling. CreateDirectories mirrors a folder hierarchy into the tree, and FindDirectory
 * finds an item by its relative path, comparing item texts. The two last-item methods visit the
 * leaves below an item, to set their images or to collect them.
 */
#include "VeltWD/TreeCtrlEx.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace velt::wd {

void CTreeCtrlEx::ExpandRoot(HTREEITEM item)
{
    for (HTREEITEM i = item; i; i = GetParentItem(i))
        Expand(i, TVE_EXPAND);
}

void CTreeCtrlEx::ExpandBranch(HTREEITEM item)
{
    if (ItemHasChildren(item)) {
        Expand(item, TVE_EXPAND);
        for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c))
            ExpandBranch(c);
    }
    if (HTREEITEM sel = GetSelectedItem())
        EnsureVisible(sel);
}

void CTreeCtrlEx::ExpandAll()
{
    for (HTREEITEM r = GetRootItem(); r; r = GetNextSiblingItem(r))
        ExpandBranch(r);
}

void CTreeCtrlEx::CreateDirectories(HTREEITEM parent, CString path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // A folder that cannot be opened sets ec, so the loop does not run and its item gets no
    // children.
    for (fs::directory_iterator it(path.GetString(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Links to folders count as folders; files are skipped.
        if (it->is_directory(e2))
            names.push_back(it->path().filename().string());
    }
    // Folder listings come in no order here; the tree shows them sorted.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        HTREEITEM item = InsertItem(name.c_str(), parent, TVI_LAST);
        CreateDirectories(item, path + "/" + name.c_str());
    }
}

// Takes one path part per call: "a/b/c" looks for "a" among the children of item, then for "b\c"
// below it. The text of item itself is not compared.
HTREEITEM CTreeCtrlEx::FindDirectory(HTREEITEM item, CString relativePath)
{
    if (!item || relativePath.IsEmpty() || !ItemHasChildren(item))
        return nullptr;
    relativePath.Replace('/', '\\');
    int sep = relativePath.Find('\\');
    CString first = sep < 0 ? relativePath : relativePath.Left(sep);
    CString rest = sep < 0 ? CString() : relativePath.Mid(sep + 1);
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) {
        if (GetItemText(c) == first)
            return rest.IsEmpty() ? c : FindDirectory(c, rest);
    }
    return nullptr;
}

BOOL CTreeCtrlEx::SetLastItemsImage(HTREEITEM item, int image, int selectedImage)
{
    if (!item)
        return TRUE;
    BOOL ok = TRUE;
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) {
        // The call stands before "&& ok" so that a failure on one leaf does not keep the others
        // from being set.
        if (ItemHasChildren(c))
            ok = SetLastItemsImage(c, image, selectedImage) && ok;
        else
            ok = SetItemImage(c, image, selectedImage) && ok;
    }
    return ok;
}

// Appends to list without clearing it. The starting item is not added, even when it has no
// children.
BOOL CTreeCtrlEx::CreateLastItemsList(HTREEITEM item, std::list<HTREEITEM>& list)
{
    if (!item)
        return TRUE;
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) {
        if (ItemHasChildren(c))
            CreateLastItemsList(c, list);
        else
            list.push_back(c);
    }
    return TRUE;
}

} // namespace velt::wd
