// The wizard preview: what it shows, its menu, and the pick colour that
// every other view sees after it has drawn.
#include "BuildingDialogTestSupport.h"
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"

#include "VeltBS/Vertex3D.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcPick.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/GlHost.h"
#include "testing/TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using namespace velt::builddlg;
using velt::base::Color4V;
using velt::base::Vertex3D;

namespace building_gl_test {

class PreviewGlTest : public building_test::BuildingDialogTest {
protected:
    void SetUp() override
    {
        BuildingDialogTest::SetUp();
        water.SetName("water");
        water.AppendAtom(new velt::db::KesDbAtomV("O   ", Vertex3D(0, 0, 0), 15.999, -0.8, 1.0));
        water.AppendAtom(new velt::db::KesDbAtomV("H   ", Vertex3D(0.96, 0, 0), 1.008, 0.4, 0.5));
        water.UpdateAtomTypeList();
    }
    velt::db::KesDbMolecule water;
};

TEST_F(PreviewGlTest, OtherViewsKeepTheirPickColourAfterAPreviewHasDrawn)
{
    const Color4V green(0.0f, 1.0f, 0.0f, 1.0f);
    velt::gc::GcPick::SetSpotColor(green);
    CNaviCellPreviewPg preview;
    ASSERT_TRUE(preview.Create(static_cast<QWidget*>(nullptr), 160, 160));
    preview.GetWidget()->show();
    preview.SetMolecule(&water);
    EXPECT_EQ(preview.GetMolecule(), &water);
    preview.Init();
    preview.Draw();
    preview.GetHost()->RenderImage();
    const Color4V after = velt::gc::GcPick::GetSpotColor();
    EXPECT_FLOAT_EQ(after.r, 0.0f);
    EXPECT_FLOAT_EQ(after.g, 1.0f);

    // A crystal shown dimmed is grey throughout, its cell axes drawn.
    velt::db::KesDbMolCrystal crystal;
    crystal.a = crystal.b = crystal.c = 10.0;
    crystal.AppendMol(static_cast<velt::db::DbMolecule*>(water.Copy()));
    preview.SetCrystal(&crystal, TRUE);
    preview.Init();
    preview.Draw();
    preview.GetHost()->RenderImage();
    for (velt::gc::GcMolecule* mol : preview.GetGcMolCrystal()->GetMolList())
        for (velt::gc::GcAtomV* atom : mol->GetAtomList())
            EXPECT_FLOAT_EQ(atom->GetColor().r, 0.2f);
    EXPECT_FLOAT_EQ(velt::gc::GcPick::GetSpotColor().g, 1.0f);
}

TEST_F(PreviewGlTest, ContextMenuFollowsTheHostAndTheRotationMode)
{
    CNaviCellPreviewPg preview;
    const auto* entries = preview.ContextEntries();
    ASSERT_NE(entries, nullptr);
    auto has = [](const std::vector<platform::MenuEntry>& list, UINT id) {
        for (const auto& e : list)
            if (e.id == id)
                return true;
        return false;
    };
    EXPECT_TRUE(has(*entries, CNaviCellPreviewPg::ID_ROTATE_FREE));
    EXPECT_TRUE(preview.ContextChecks().at(CNaviCellPreviewPg::ID_ROTATE_FREE)) << "free rotation at start";
    preview.OnCommand(CNaviCellPreviewPg::ID_ROTATE_DEPTH, 0);
    EXPECT_FALSE(preview.ContextChecks().at(CNaviCellPreviewPg::ID_ROTATE_FREE));
    EXPECT_TRUE(preview.ContextChecks().at(CNaviCellPreviewPg::ID_ROTATE_DEPTH));

    preview.EnableMenu(1);
    const auto* orientation = preview.ContextEntries();
    ASSERT_NE(orientation, nullptr);
    EXPECT_NE(orientation, entries);
    EXPECT_TRUE(has(*orientation, CNaviCellPreviewPg::ID_RESET));
}

} // namespace building_gl_test
