#pragma once
// The multiplicity page of the layered cell, infinite-chain and template
// wizards: how often the chosen crystal repeats along a, b and c, with the
// repeated cell previewed beside the system cell's lengths: the document's
// system as it is when the wizard adds to it, the repeated cell itself when
// the wizard's result becomes the system.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellLayerMultPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 251 };
    enum : UINT {
        IDC_SPIN_A = 1259,
        IDC_NA = 1260,
        IDC_NB = 1261,
        IDC_NC = 1262,
        IDC_SPIN_B = 1263,
        IDC_SPIN_C = 1264,
        IDC_REPLICA_A = 1265,
        IDC_REPLICA_B = 1266,
        IDC_REPLICA_C = 1267,
        IDC_SYSTEM_A = 1268,
        IDC_SYSTEM_B = 1269,
        IDC_SYSTEM_C = 1270,
        IDC_FRAME = 1281,
        IDC_PREVIEW_AREA = 11281
    };

    CNaviCellLayerMultPg(velt::doc::CZepDoc* doc, velt::db::KesDbMolCrystal* source, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Repeats the source by the typed counts and shows the result; false
    // (with the edit check's message) when a count is not above 0.
    bool Recompute();
    // The wizard's result replaces the document's system: the system column
    // follows the repeats.
    void SetResultIsSystem(bool on) { m_resultIsSystem = on; }

    int m_na = 1, m_nb = 1, m_nc = 1;
    velt::db::KesDbMolCrystal m_replica;

private:
    velt::doc::CZepDoc* m_doc;
    velt::db::KesDbMolCrystal* m_source;
    CNaviCellPreviewPg m_preview;
    bool m_resultIsSystem = false;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
