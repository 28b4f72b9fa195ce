#pragma once
// A wizard page that chooses one component, a molecule or an element, with
// the molecule picker and shows it in a preview. The single-molecule wizard
// and the template wizard (one page per molecule kind) read its mode, atom,
// molecule and keep-chosen fields after the page is left.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"
#include "VeltWD/SuperPropDlg.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellComponentPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 215 };
    enum : UINT {
        IDC_ATOM = 1158,
        IDC_NEW = 1159,
        IDC_FOLDER = 1171,
        IDC_VIEW = 1173,
        IDC_MOLECULE = 1246,
        IDC_FRAME = 1281,
        IDC_LIST = 8046,
        // The area inside the frame that the preview fills.
        IDC_PREVIEW_AREA = 11281
    };
    enum : UINT { IDS_CAPTION_OWNER = 5327, IDS_CAPTION_PREVIEW = 5328 };

    explicit CNaviCellComponentPg(CWnd* parent = nullptr);
    ~CNaviCellComponentPg() override;

    // With on, the list starts with a row that keeps what the owner has.
    void EnableKeepEntry(BOOL on);
    BOOL OnInitDialog() override;
    // 0 fills the caption; 1 refuses leaving on a folder row or without a
    // readable molecule chosen.
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void UpdatePreview();

    CNaviWidgetCompList* GetPicker() const { return m_picker.get(); }
    CNaviCellPreviewPg& GetPreview() { return m_preview; }

    int m_nPreview = 1; // 0: the page shows the choice; 1: the owner does
    int m_nMode = CNaviWidgetCompList::MODE_ATOM;
    velt::db::KesDbAtomV m_atom;
    velt::db::KesDbMolecule m_molecule;
    velt::db::KesDbMolecule m_empty;
    int m_nKeepEnabled = 0;
    int m_nKeepChosen = 0;
    int m_nComboIndex = 0;
    CString m_strFolder;

private:
    std::unique_ptr<CNaviWidgetCompList> m_picker;
    CNaviCellPreviewPg m_preview;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
