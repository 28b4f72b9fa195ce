#pragma once
// The component list page of the property bar: one line per molecule with
// bonds and one per atom of a molecule without bonds of the active view's
// system, with its position. The list's selection and the view's picked
// components follow each other, and the page's buttons run the view's
// insert, delete and property commands on the selection.
//
// The bar makes the page with Create() as its child and calls UpdateList
// (TRUE after the system changed, FALSE after the selection changed) and
// OnShowPage whenever the page is shown.
#include "VeltBuilding/ComponentListLines.h"
#include "platform/ui/Dialog.h"

#include <vector>

#pragma GCC visibility push(default)

class CLineListBox;

namespace velt::wd {
class GcSystemView;
}

namespace velt::builddlg {

// What the page needs of the main program.
class CompListHost {
public:
    virtual ~CompListHost() = default;
    // The view whose system is listed; null when there is none.
    virtual velt::wd::GcSystemView* GetCompListView() = 0;
    // FALSE for a continuation input, whose composition is fixed.
    virtual BOOL IsCompListEditable() = 0;
    // A command of the page changed the system: commit it with the
    // potentials reset.
    virtual void CommitCompListChange() = 0;
    // Posts a command (select all, select none) to the active view.
    virtual void PostViewCommand(UINT id) = 0;
};

class CCompListPg : public CDialog {
public:
    enum { IDD = 229 };
    enum : UINT {
        IDC_PROPERTY = 1018,
        IDC_DESELECT_ALL = 1044,
        IDC_LIST = 1126,
        IDC_SELECT_BY_NAME = 1135,
        IDC_SELECT_ALL = 1234,
        IDC_DELETE = 1259,
        IDC_INSERT = 1274
    };
    enum : UINT { ID_EDIT_SELECT_ALL = 57642, ID_SELECT_NONE = 32963 };

    CCompListPg(CWnd* parent, CompListHost* host);
    ~CCompListPg() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;

    // refill: the lines again from the system; otherwise only the picked
    // states into the selection. Then the buttons.
    void UpdateList(BOOL refill);
    void OnShowPage() { UpdateList(TRUE); }
    // After a redraw of the view: the lines again when the system is
    // another or its molecules or atoms changed in number, else only the
    // picked states (a redraw while turning the view refills nothing).
    void Refresh();
    // With a name: the lines of molecules of that name are chosen (with
    // narrow only those selected now), list and picked states alike.
    // Without: the picked states follow the list's selection.
    void SelectByName(BOOL narrow, const char* name);

    CLineListBox* GetList() const;
    const velt::building::ComponentListLines& GetLines() const { return m_lines; }

    int m_bEditable = 1;
    const int m_bInsertAllowed = 1;

private:
    std::vector<char> PickedStates() const;
    void EnableButtons();
    void RunViewCommand(UINT id);

    CompListHost* m_host;
    struct Shape {
        const void* system = nullptr;
        int molecules = -1, atoms = -1;
        bool operator==(const Shape&) const = default;
    };
    Shape ShapeNow() const;
    Shape m_listed;
    velt::building::ComponentListLines m_lines;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
