#pragma once
// A small 3D window inside dialogs that previews a molecule or a molecular
// crystal; selected items show white in it, whatever other windows use.
#include "VeltBS/Color4V.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/KesWnd.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolCrystal;
class KesDbMolecule;
}

namespace velt::wd {

class CPreviewWnd : public CKesWnd {
public:
    // 0: the crystal's own colours; any other value: grey.
    enum ColorType { COLOR_OWN = 0, COLOR_GREY = 1 };
    // The context menu and its reset-view entry.
    enum : UINT { IDR_CONTEXT = 338, ID_RESET_VIEW = 33789 };

    CPreviewWnd();
    ~CPreviewWnd() override;

    void CreateGc(velt::db::KesDbMolecule* molecule);
    void CreateGc(velt::db::DbMolCrystal* crystal, int colorType);
    velt::gc::GcMolecule* GetGcMolecule() { return &m_molGc; }
    velt::gc::GcMolCrystal* GetGcMolCrystal() { return &m_crystalGc; }

    void Init() override;
    void Draw() override;
    BOOL OnCommand(UINT id, UINT code) override;

protected:
    void OnRButtonUp(UINT flags, CPoint point) override;

private:
    velt::db::DbMolCrystal* m_crystal = nullptr;
    velt::gc::GcMolCrystal m_crystalGc;
    velt::db::KesDbMolecule* m_molecule = nullptr;
    velt::gc::GcMolecule m_molGc;
    velt::base::Color4V m_savedSpot {1.0f, 0.0f, 0.0f, 1.0f};
    velt::base::Color4V m_previewSpot {1.0f, 1.0f, 1.0f, 1.0f};
    velt::base::Color4V m_greyCell {0.4f, 0.4f, 0.4f, 1.0f};
    velt::base::Color4V m_greyAtom {0.2f, 0.2f, 0.2f, 1.0f};
};

} // namespace velt::wd

#pragma GCC visibility pop
