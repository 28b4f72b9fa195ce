// The history of the user's changes of an MD input: each change undone and
// done again whole, whatever it touched; a marking that changed nothing is
// no change.
#include "DocumentHistory.h"
#include "DocFixtures.h"
#include "VeltDocument/CZepDoc.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using velt::doc::CZepDoc;
using velt::mainwin::DocumentHistory;

namespace {

TEST(DocumentHistory, UndoesAndRedoesEachChangeWholeAndKeepsTheInputsName)
{
    CZepDoc doc;
    doc_test::FillWaterSystem(doc.GetSystem(), 3);
    doc.RebuildMolTypes(TRUE);
    doc.SetPathName("/tmp/melt.zep");
    doc.m_zeputName = "melt";
    const double t0 = doc.m_temperature;
    DocumentHistory history(doc);
    EXPECT_FALSE(history.CanUndo());

    // Conditions, then the system, then conditions again.
    doc.SetTemperature(300.0);
    history.Settle();
    doc.GetSystem().ClearMol();
    doc_test::FillWaterSystem(doc.GetSystem(), 1);
    doc.RebuildMolTypes(TRUE);
    doc.SetModifiedFlag(TRUE); // as the view's commit of an edit marks it
    history.Settle();
    doc.SetTemperature(310.0);
    // Marked modified, with nothing changed: no change of its own.
    history.Settle();
    doc.SetModifiedFlag(TRUE);
    history.Settle();

    struct Seen {
        double temperature;
        int atoms;
    };
    const auto seen = [&] { return Seen {doc.m_temperature, doc.GetSystem().GetAtomCount()}; };
    const Seen back[] = {{300.0, 3}, {300.0, 9}, {t0, 9}};
    for (const Seen& expected : back) {
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(seen().temperature, expected.temperature);
        EXPECT_EQ(seen().atoms, expected.atoms) << expected.temperature;
        EXPECT_EQ(doc.GetPathName(), "/tmp/melt.zep");
        EXPECT_EQ(doc.GetZeputName(), "melt");
        EXPECT_TRUE(doc.IsModified());
    }
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo());
    const Seen forth[] = {{300.0, 9}, {300.0, 3}, {310.0, 3}};
    for (const Seen& expected : forth) {
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(seen().temperature, expected.temperature);
        EXPECT_EQ(seen().atoms, expected.atoms) << expected.temperature;
    }
    EXPECT_FALSE(history.CanRedo());

    // A change after an undo takes the place of what was undone.
    ASSERT_TRUE(history.Undo());
    doc.SetTemperature(200.0);
    EXPECT_FALSE(history.CanRedo());
    history.Settle();
    EXPECT_FALSE(history.Redo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(doc.m_temperature, 300.0);
}

// The modified flag says whether a save would change the input's file: a
// marking that changes nothing (OK on a sheet left as it was), a change
// made back by hand, an undo or a redo back to what the file held as it was
// read or last saved, each leaves nothing to save.
TEST(DocumentHistory, TheModifiedFlagFollowsTheInputBackToWhatItsFileHolds)
{
    testing_support::TempEnvironment env;
    const std::string path = env.Path("melt.zep");
    {
        CZepDoc saved;
        doc_test::FillWaterSystem(saved.GetSystem(), 3);
        saved.RebuildMolTypes(TRUE);
        saved.SetTemperature(300.0);
        ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    }
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    DocumentHistory history(doc);

    // Every value set again as it was.
    doc.SetTemperature(300.0);
    doc.SetTotalSteps(doc.m_totalSteps);
    ASSERT_TRUE(doc.IsModified());
    history.Settle();
    EXPECT_FALSE(doc.IsModified()) << "nothing changed";
    EXPECT_FALSE(history.CanUndo());

    doc.SetTemperature(310.0);
    history.Settle();
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(doc.IsModified()) << "undone back to the input as it was read";
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(doc.IsModified());

    // Saved at 310 K: 300 K is a change now.
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(doc.IsModified()) << "300 K is not what the file holds now";
    ASSERT_TRUE(history.Redo());
    EXPECT_FALSE(doc.IsModified());

    doc.SetTemperature(320.0);
    history.Settle();
    doc.SetTemperature(310.0);
    history.Settle();
    EXPECT_FALSE(doc.IsModified()) << "changed back by hand";
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(doc.m_temperature, 320.0) << "each change stays in the history";
    EXPECT_TRUE(doc.IsModified());

    // Another program put other content into the file: a save would
    // change it again, and the input stays unsaved.
    {
        CZepDoc other;
        ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
        other.SetTemperature(400.0);
        ASSERT_TRUE(other.OnSaveDocument(path.c_str()));
    }
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(doc.IsModified());
    // Nor does a file that is gone hold it.
    ASSERT_TRUE(history.Undo());
    std::filesystem::remove(path);
    ASSERT_TRUE(history.Redo());
    EXPECT_TRUE(doc.IsModified()) << "the file is gone";
}

// The oldest changes go first once the history is full; the newest stay.
TEST(DocumentHistory, KeepsTheNewestChangesUpToItsBound)
{
    CZepDoc doc;
    DocumentHistory history(doc);
    const int changes = int(DocumentHistory::kMostChanges) + 5;
    for (int i = 1; i <= changes; ++i) {
        doc.SetTemperature(100.0 + i);
        history.Settle();
    }
    int undone = 0;
    while (history.Undo())
        ++undone;
    EXPECT_EQ(undone, int(DocumentHistory::kMostChanges));
    EXPECT_EQ(doc.m_temperature, 100.0 + (changes - int(DocumentHistory::kMostChanges)));
}

} // namespace
