#pragma once
// Inserts an atom of a chosen element, or a copy of a molecule of the
// molecule database, into the editing view's system: at a typed position
// (clearing the atoms around it), or in place of each selected component.
// The view keeps one instance, so the choices stay between openings.
#include "VeltBS/Vertex3D.h"
#include "VeltDB/KesDbMolecule.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CInsertAtomMolDlg : public CDialog {
public:
    enum { IDD = 506 };
    enum : UINT {
        IDC_ATOM = 8000,
        IDC_MOLECULE = 8001,
        IDC_ELEMENTS = 8003,
        IDC_TABLE = 8005,
        IDC_MOLECULES = 8006,
        IDC_PREVIEW = 8007,
        IDC_ADD = 8009,
        IDC_X = 8010,
        IDC_Y = 8011,
        IDC_Z = 8012,
        IDC_RANDOM = 8013,
        IDC_GIVEN = 8014,
        IDC_PHI = 8015,
        IDC_THETA = 8016,
        IDC_PSI = 8017,
        IDC_RADIUS = 8051,
        IDC_MOLECULE_NOTE = 8050
    };
    enum : UINT { IDS_NO_ELEMENT = 40102, IDS_NO_MOLECULE = 40103, IDS_UNREADABLE = 40104 };

    explicit CInsertAtomMolDlg(SystemView* view, CWnd* parent = nullptr);

    const velt::db::KesDbMolecule& GetDbMol() const { return m_dbMol; }
    // Reads a molecule of the molecule database by name; 1 on success.
    int ReadMoldb(const char* name);
    int Check();
    void Exec();
    void EnableComponent(int mode);
    void EnableDirection(int on);

    // The view's insert command: selection mode when something is picked;
    // whether anything was inserted.
    int Run();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nMode = 1;
    int m_nElement = 0;
    CString m_strElement;
    CString m_strMolName;
    int m_nMolIndex = 0;
    int m_nDirection = 0;
    double m_phi = 0, m_theta = 0, m_psi = 0;
    double m_x = 0, m_y = 0, m_z = 0;
    double m_radius = 0;
    int m_bSelectMode = 0;
    int m_bInserted = 0;
    velt::db::KesDbMolecule m_dbMol;

private:
    void RegMolToList();
    void Insert(const velt::base::Vertex3D& position);
    void InsertAtom(const velt::base::Vertex3D& position);
    void InsertMolecule(const velt::base::Vertex3D& position);
    SystemView* m_view;
};

} // namespace velt::wd

#pragma GCC visibility pop
