#pragma once
// The cell-kind page of the navigator's build step: six kinds of system,
// each with a description and a preview; a template or a crystal of the
// crystal database is chosen here too, and for polymers whether the chains
// are infinite or packed into an amorphous cell.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltWD/SuperPropDlg.h"
#include "VeltWD/TreeCtrlEx.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellTopPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 239 };
    enum : UINT {
        IDC_TEMPLATE_FILES = 1004,
        IDC_CRYSTAL_FILES = 1006,
        IDC_TEMPLATE = 1071,
        IDC_CRYSTAL = 1072,
        IDC_POLYMER = 1073,
        IDC_LIQUID_CRYSTAL = 1074,
        IDC_RANDOM = 1142,
        IDC_BLANK = 1144,
        IDC_DESCRIPTION = 1179,
        IDC_CRYSTAL_TREE = 1237,
        IDC_FRAME = 1281,
        IDC_TEMPLATE_FOLDERS = 1307,
        IDC_POLYMER_KINDS = 1308,
        IDC_TEMPLATE_GROUP = 11307,
        IDC_CRYSTAL_GROUP = 11237,
        IDC_PREVIEW_AREA = 11281
    };
    enum { KIND_BLANK = 0, KIND_RANDOM, KIND_TEMPLATE, KIND_CRYSTAL, KIND_POLYMER, KIND_LIQUID_CRYSTAL };

    explicit CNaviCellTopPg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // Records the choice; 0 while it is incomplete.
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void SelectKind(int kind);
    // A click on the polymer list previews its entry; moving through it by
    // keyboard only changes the choice.
    void OnPolymerClicked();
    // The system the preview shows.
    const velt::db::KesDbMolCrystal& PreviewSystem() const { return m_system; }

    int m_nKind = KIND_TEMPLATE;
    CString m_strFolder, m_strName, m_strTail;
    int m_nPolymer = 0; // 0 infinite chain, 1 amorphous cell

private:
    void FillTemplateFolders();
    void FillTemplateFiles();
    void FillCrystalTree();
    void FillCrystalFiles();
    void PreviewFile(const CString& folder, const CString& name, bool quiet);
    CString TreeFolder() const;

    velt::db::KesDbMolCrystal m_system;
    CNaviCellPreviewPg m_preview;
    velt::wd::CTreeCtrlEx m_tree;
    void* m_roots[2] = {nullptr, nullptr};
};

} // namespace velt::builddlg

#pragma GCC visibility pop
