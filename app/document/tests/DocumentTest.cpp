// The document object: defaults, stage lists, option groups, molecule-type
// lists, and the view notifications of the document base.
#include "DocFixtures.h"

#include <gtest/gtest.h>

using namespace velt::db;
using namespace velt::doc;

namespace {

using testing_support::TempEnvironment;

TEST(ZepDocDefaults, NewDocumentHasTheDocumentedValues)
{
    TempEnvironment env;
    CZepDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetZeputName(), "Untitled");
    EXPECT_EQ(doc.m_totalSteps, 1000);
    EXPECT_EQ(doc.m_firstOutputStep, 10);
    EXPECT_EQ(doc.m_lastOutputStep, 1000);
    EXPECT_EQ(doc.m_outputInterval, 10);
    EXPECT_DOUBLE_EQ(doc.m_timeStep, 0.1);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.0);
    EXPECT_DOUBLE_EQ(doc.m_pressure, 1.0);
    EXPECT_EQ(doc.m_ensemble, 2);
    EXPECT_EQ(doc.m_freshStart, 1);
    EXPECT_EQ(doc.m_magic, static_cast<int>(0xcdb0b3ba));
    for (double v : {doc.m_cellA, doc.m_cellB, doc.m_cellC})
        EXPECT_DOUBLE_EQ(v, 20.0);
    for (double v : {doc.m_alpha, doc.m_beta, doc.m_gamma})
        EXPECT_DOUBLE_EQ(v, 90.0);
    EXPECT_EQ(doc.m_na * doc.m_nb * doc.m_nc, 1);
    EXPECT_EQ(doc.m_molTypeCount, 0);
    EXPECT_EQ(doc.GetMolType(0), nullptr);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(std::string(doc.m_date).size(), 8u);
    EXPECT_EQ(doc.m_previousName[0], '\0');
}

TEST(ZepDocDefaults, UnsavedDocumentLivesInTheWorkFolder)
{
    TempEnvironment env;
    KesEnv::SetDir(KesEnv::DIR_PRV_DATA, env.Path("work").c_str());
    CZepDoc doc;
    EXPECT_TRUE(doc.HasNoPath());
    EXPECT_EQ(doc.GetZeputFolder(), KesEnv::GetDir(KesEnv::DIR_PRV_DATA));
    doc.SetPathName("/data/runs/quartz.zep");
    EXPECT_EQ(doc.GetZeputFolder(), "/data/runs");
    KesEnv::ResetToDefaults();
}

struct Stages {
    std::vector<int> steps;
    std::vector<double> values;
};

Stages TempStages(const CZepDoc& doc)
{
    Stages s;
    s.steps.resize(10);
    s.values.resize(10);
    int n = doc.GetTempStages(10, s.steps.data(), s.values.data());
    s.steps.resize(static_cast<size_t>(n));
    s.values.resize(static_cast<size_t>(n));
    return s;
}

TEST(ZepDocStages, TwoStageFormBuildsHoldRampAndFinalHold)
{
    struct Case {
        int s1;
        double v1;
        int s2;
        double v2;
        std::vector<int> steps;
        std::vector<double> values;
    };
    const Case cases[] = {
        {0, 500.0, 1000, 350.0, {1000}, {350.0}},
        {100, 298.0, 400, 350.0, {100, 400, 500}, {298.0, 350.0, 350.0}},
        {100, 298.0, 900, 350.0, {100, 900}, {298.0, 350.0}},
        {0, 500.0, 400, 350.0, {400, 600}, {350.0, 350.0}},
    };
    for (const Case& c : cases) {
        CZepDoc doc;
        doc.SetTempTwoStage(c.s1, c.v1, c.s2, c.v2, 1000);
        Stages s = TempStages(doc);
        EXPECT_EQ(s.steps, c.steps) << "steps1 " << c.s1 << " steps2 " << c.s2;
        EXPECT_EQ(s.values, c.values) << "steps1 " << c.s1 << " steps2 " << c.s2;
        EXPECT_EQ(doc.m_tempStages.count, static_cast<int>(c.steps.size()));
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST(ZepDocStages, TwoStageViewReadsBackTheForm)
{
    CZepDoc doc;
    doc.SetTempControlOn();
    const int steps[] = {100, 400, 500};
    const double values[] = {298.0, 350.0, 350.0};
    doc.SetTempStages(3, steps, values);
    int s1, s2;
    double v1, v2;
    doc.GetTempTwoStage(s1, v1, s2, v2);
    EXPECT_EQ(s1, 100);
    EXPECT_DOUBLE_EQ(v1, 298.0);
    EXPECT_EQ(s2, 400);
    EXPECT_DOUBLE_EQ(v2, 350.0);

    const int steps2[] = {400, 600};
    const double values2[] = {350.0, 350.0};
    doc.SetTempStages(2, steps2, values2);
    doc.GetTempTwoStage(s1, v1, s2, v2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 400);
    EXPECT_DOUBLE_EQ(v2, 350.0);

    // Control off: the list is not in force.
    doc.SetTempControlOff();
    doc.GetTempTwoStage(s1, v1, s2, v2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 1000);
    EXPECT_DOUBLE_EQ(v1, 298.0);
    EXPECT_DOUBLE_EQ(v2, 298.0);

    // Pressure: the same rules on list 2 and the pressure.
    doc.SetPressControlOn();
    doc.SetPressTwoStage(0, 1.0, 1000, 5.0, 1000);
    doc.GetPressTwoStage(s1, v1, s2, v2);
    EXPECT_EQ(s1, 0);
    EXPECT_DOUBLE_EQ(v1, 1.0);
    EXPECT_EQ(s2, 1000);
    EXPECT_DOUBLE_EQ(v2, 5.0);
}

TEST(ZepDocStages, CollapseEndsTheScheduleInItsLastValue)
{
    CZepDoc doc;
    const int steps[] = {100, 400};
    const double values[] = {300.0, 350.0};
    doc.SetTempStages(2, steps, values);
    doc.CollapseTempStages(); // control off: nothing happens
    EXPECT_EQ(doc.m_tempStages.count, 2);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.0);

    doc.SetTempControlOn();
    doc.SetModifiedFlag(FALSE);
    doc.CollapseTempStages();
    EXPECT_DOUBLE_EQ(doc.m_temperature, 350.0);
    EXPECT_EQ(doc.m_tempStages.count, 0);
    EXPECT_EQ(doc.m_tempStages.nodes.head, nullptr);
    EXPECT_EQ(doc.m_tempControl, 0);
    EXPECT_EQ(doc.m_tempStages.interval, 0);
    EXPECT_FALSE(doc.IsModified());

    // The cell schedule also gives up its axis.
    doc.SetCellScheduleKind(2);
    const double lengths[] = {21.0, 22.5};
    doc.SetCellStages(2, steps, lengths);
    doc.CollapseCellStages();
    EXPECT_DOUBLE_EQ(doc.m_cellStartValue, 22.5);
    EXPECT_EQ(doc.m_cellScheduleKind, 0);
    EXPECT_EQ(doc.m_cellScheduleOn, 0);
    EXPECT_EQ(doc.m_cellStages.interval, 0);

    // An empty pressure schedule that is on keeps its pressure.
    doc.SetPressControlOn();
    doc.CollapsePressStages();
    EXPECT_DOUBLE_EQ(doc.m_pressure, 1.0);
    EXPECT_EQ(doc.m_pressControl, 0);
}

TEST(ZepDocStages, ControlSettersKeepTheSamplingIntervalInStep)
{
    CZepDoc doc;
    doc.SetTempControlOn();
    EXPECT_EQ(doc.m_tempStages.interval, 1);
    doc.SetPressControlOn();
    EXPECT_EQ(doc.m_pressStages.interval, 1);
    doc.SetCellScheduleKind(3);
    EXPECT_EQ(doc.m_cellScheduleOn, 1);
    EXPECT_EQ(doc.m_cellStages.interval, 1);
    doc.SetCellScheduleKind(0);
    EXPECT_EQ(doc.m_cellScheduleOn, 0);
    EXPECT_EQ(doc.m_cellStages.interval, 0);
}

TEST(ZepDocStages, StageArraysCopyInOrder)
{
    CZepDoc doc;
    CZepDoc::TsArray a;
    doc.GetTempStageArray(a);
    EXPECT_TRUE(a.empty());
    doc.SetTempStageArray({{10, 300.0}, {20, 310.0}, {30, 320.0}});
    EXPECT_EQ(doc.m_tempStages.count, 3);
    doc.GetTempStageArray(a);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2].step, 30);
    EXPECT_DOUBLE_EQ(a[2].value, 320.0);
    int steps[2];
    double values[2];
    EXPECT_EQ(doc.GetTempStages(2, steps, values), 2);
    EXPECT_EQ(steps[1], 20);
}

TEST(ZepDocOptions, GroupsStoreTheirTransformations)
{
    CZepDoc doc;
    doc.SetOtherOptions(1, 1, 2, 1.0, 1.0, 0, 0, TRUE, FALSE, 1.5);
    EXPECT_EQ(doc.m_otherValue3, 5);
    int o1, o2, o3, o6, o7;
    double o4, o5, f0;
    BOOL o8, o9;
    doc.GetOtherOptions(o1, o2, o3, o4, o5, o6, o7, o8, o9, f0);
    EXPECT_EQ(o3, 2);
    EXPECT_TRUE(o8);
    EXPECT_FALSE(o9);

    EXPECT_FALSE(doc.SetFileOptions(FALSE, TRUE, TRUE));
    EXPECT_EQ(doc.m_fileSwitch2, -1);
    BOOL s1, s2, s3;
    doc.GetFileOptions(s1, s2, s3);
    EXPECT_FALSE(s1);
    EXPECT_TRUE(s2);
    EXPECT_TRUE(s3);

    doc.SetConstraintMode(1);
    EXPECT_EQ(doc.m_constraintMethod, 0);
    EXPECT_EQ(doc.GetConstraintMode(), 1);
    doc.SetConstraintMode(0);
    EXPECT_EQ(doc.m_constraintMethod, 1);
    EXPECT_EQ(doc.GetConstraintMode(), 0);

    doc.SetEnsemble(3);
    EXPECT_EQ(doc.m_ensemble, 4);
}

TEST(ZepDocMolTypes, ListsAnswerByIndexAndRefuseMissingPositions)
{
    CZepDoc doc;
    EXPECT_EQ(doc.GetMolType(-1), nullptr);
    ASSERT_TRUE(doc.AddMolType("A", 1, 1, 0, 1, 1));
    ASSERT_TRUE(doc.AddMolType("C", 1, 1, 0, 1, 1));
    ASSERT_TRUE(doc.AddMolType("B", 1, 1, 0, 1, 1, 1)); // after the first
    EXPECT_STREQ(doc.GetMolType(0)->name, "A");
    EXPECT_STREQ(doc.GetMolType(1)->name, "B");
    EXPECT_STREQ(doc.GetMolType(-1)->name, "C");
    EXPECT_EQ(doc.GetMolType(3), nullptr);
    EXPECT_FALSE(doc.AddMolType("X", 1, 1, 0, 1, 1, 5));
    EXPECT_EQ(doc.m_molTypes.Length(), 3);

    // A name longer than the field is cut to 16 characters.
    ASSERT_TRUE(doc.AddMolType("ABCDEFGHIJKLMNOPQRST", 1, 1, 0, 1, 1, 0));
    EXPECT_STREQ(doc.GetMolType(0)->name, "ABCDEFGHIJKLMNOP");

    EXPECT_FALSE(doc.AddMolTypeAtom(1, "O", 16.0, 0.0, 0, 0, 0, 7));
    EXPECT_TRUE(doc.AddMolTypeAtom(1, "O", 16.0, -0.8, 0, 0, 0, 1));
    EXPECT_STREQ(doc.GetMolTypeAtom(1, 0)->name, "O   ");
    EXPECT_EQ(doc.GetMolTypeAtom(1, 1), nullptr);
    EXPECT_EQ(CZepDoc::GetAtomOf(nullptr, 0), nullptr);
    EXPECT_FALSE(doc.AddMolTypeBond(1, 2, "1 ", 9));
    EXPECT_FALSE(doc.AddAtomPlacement("O", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9));
    EXPECT_EQ(doc.GetMolType(1)->bondList.Length(), 0);
}

TEST(ZepDocCell, SystemCellRepeatsTheUnitCell)
{
    CZepDoc doc;
    doc.SetCellLengths(10.0, 11.0, 12.0);
    doc.SetCellRepeat(2, 3, 4);
    double a, b, c, al, be, ga;
    doc.GetSystemCell(a, b, c, al, be, ga);
    EXPECT_DOUBLE_EQ(a, 20.0);
    EXPECT_DOUBLE_EQ(b, 33.0);
    EXPECT_DOUBLE_EQ(c, 48.0);
    double H[3][3];
    ASSERT_EQ(doc.GetSystemHmatrix(H), 1);
    EXPECT_DOUBLE_EQ(H[0][0], 20.0);
    EXPECT_NEAR(H[1][1], 33.0, 1e-12);
    doc.SetCellAngles(90.0, 90.0, 180.0);
    EXPECT_EQ(doc.GetSystemHmatrix(H), 0);
}

class RecordingView : public CDocumentView {
public:
    void OnUpdate(CDocumentView*, std::intptr_t hint, void*) override { hints.push_back(hint); }
    std::vector<std::intptr_t> hints;
};

TEST(DocumentBase, ViewsHearOfChangesExceptTheSender)
{
    CZepDoc doc;
    RecordingView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&a);
    EXPECT_EQ(doc.GetViewCount(), 2);
    doc.UpdateAllViews(&a, 7);
    EXPECT_TRUE(a.hints.empty());
    ASSERT_EQ(b.hints.size(), 1u);
    EXPECT_EQ(b.hints[0], 7);
    doc.RemoveView(&b);
    doc.UpdateAllViews(nullptr, 9);
    EXPECT_EQ(a.hints.size(), 1u);
    EXPECT_EQ(b.hints.size(), 1u);
}

} // namespace
