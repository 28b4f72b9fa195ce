#pragma once
// The crystal file page of the layered cell and infinite-chain wizards: a
// folder combo, the .bdl files of the folder with rows that open folders, a
// preview of the chosen crystal and its cell. In layer mode the page checks
// that the crystal's angles are those of the document's system. A file is
// read into a temporary: only a file read whole becomes the crystal.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltBuildingDialogs/FolderFileList.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltWD/SuperPropDlg.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellLayerFilePg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 253 };
    enum : UINT {
        IDC_FOLDER = 1171,
        IDC_ANGLES = 1179,
        IDC_A = 1260,
        IDC_B = 1261,
        IDC_C = 1262,
        IDC_ALPHA = 1263,
        IDC_BETA = 1264,
        IDC_GAMMA = 1265,
        IDC_FRAME = 1281,
        IDC_LIST = 8046,
        IDC_PREVIEW_AREA = 11281
    };
    enum : UINT { IDS_MSG_CRYSTAL_UNREADABLE = 202, IDS_ALPHA_DIFFERS = 320 };
    enum { MODE_CHAIN = 0, MODE_LAYER = 1 };
    // Said when the page is left with no file chosen.
    static constexpr const char* kChooseChainFile =
        "Choose a chain file (.bdl) in the list. When the folder holds none, save a polymer chain with its cell "
        "as a structure file into your polymer folder, or browse to a folder that holds one.";
    static constexpr const char* kChooseCrystalFile = "Choose a crystal file (.bdl) in the list.";

    CNaviCellLayerFilePg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    ~CNaviCellLayerFilePg() override;

    // The polymer folders and their Settings key, for the chain wizard.
    void UsePolymerFolders();
    BOOL OnInitDialog() override;
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;

    // Whether the crystal holds a file read whole.
    BOOL HasCrystal() const { return m_loaded ? TRUE : FALSE; }
    CString GetFolder() const;
    // The text of the angle check: "OK", or the first angle that differs.
    CString AngleCheckText() const;

    int m_nMode = MODE_CHAIN;
    int m_nComboIndex = 0;
    CString m_strFolder;
    CString m_strSystemDir, m_strPrivateDir, m_strSettingsKey;
    velt::db::KesDbMolCrystal m_crystal;

private:
    void OnListSelChange();

    velt::doc::CZepDoc* m_doc;
    CNaviCellPreviewPg m_preview;
    std::unique_ptr<FolderFileList> m_files;
    bool m_loaded = false;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
