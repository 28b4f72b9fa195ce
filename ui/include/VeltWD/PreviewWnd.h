#pragma once
// A small 3D window inside dialogs that previews a molecule or a molecular
// crystal; selected items show white in it, whatever other windows use.
#include "VeltBS/Color4V.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/KesWnd.h"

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
    velt::gc::GcMolecule* GetGcMolecule() { return &molGc_; }
    velt::gc::GcMolCrystal* GetGcMolCrystal() { return &crystalGc_; }

    void Init() override;
    void Draw() override;
    BOOL OnCommand(UINT id, UINT code) override;

protected:
    void OnRButtonUp(UINT flags, CPoint point) override;

private:
    velt::db::DbMolCrystal* crystal_ = nullptr;
    velt::gc::GcMolCrystal crystalGc_;
    velt::db::KesDbMolecule* molecule_ = nullptr;
    velt::gc::GcMolecule molGc_;
    velt::base::Color4V savedSpot_ {1.0f, 0.0f, 0.0f, 1.0f};
    velt::base::Color4V previewSpot_ {1.0f, 1.0f, 1.0f, 1.0f};
    velt::base::Color4V greyCell_ {0.4f, 0.4f, 0.4f, 1.0f};
    velt::base::Color4V greyAtom_ {0.2f, 0.2f, 0.2f, 1.0f};
};

} // namespace velt::wd
