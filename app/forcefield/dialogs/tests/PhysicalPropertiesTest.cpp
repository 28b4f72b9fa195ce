// The physical properties dialog: its messages, the values it shows and
// the last usable result it keeps with its trajectory path.
#include "VeltForcefieldDialogs/CPhysicalProperties.h"

#include "VeltBS/ByteCodec.h"
#include "DocFixtures.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include "FitTrajectoryFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using velt::ffdlg::CPhysicalProperties;

namespace ffdlg_test {

class PhysicalPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc_test::LoadZepStrings();
        AddType("WAT", 100, {16.0, 1.0, 1.0});
        AddType("NE", 10, {20.0});
        doc.SetPathName(env.Path("box.zep").c_str());
        doc.m_zeputName = "box";
        doc.m_firstOutputStep = 0;
        doc.m_outputInterval = 100;
        doc.m_ensemble = 4; // NPT
    }

    void AddType(const char* name, int molecules, std::vector<double> masses)
    {
        auto* t = new velt::doc::MolTypeRec;
        std::strncpy(t->name, name, 16);
        t->molecules = molecules;
        t->atoms = static_cast<int>(masses.size());
        for (double m : masses) {
            auto* a = new velt::doc::MolTypeAtom;
            a->mass = m;
            t->atomList.Append(a);
        }
        doc.m_molTypes.Append(t);
        ++doc.m_molTypeCount;
    }
    // Two kinds as the document has them, over `frames` frames of 100 steps.
    ff_test::FitTrajectory Run(int frames, bool constantVolume = false)
    {
        ff_test::FitTrajectory t;
        t.kinds = {ff_test::FitKind("WAT", 100, {16, 1, 1}), ff_test::FitKind("NE", 10, {20})};
        t.totalSteps = 100 * frames;
        for (int f = 0; f < frames; ++f) {
            ff_test::FitFrame frame;
            frame.pressure = 0.1f * static_cast<float>(f + 1);
            // A volume that fluctuates without drifting.
            frame.volume = constantVolume ? 1000.0f : 1000.0f - 10.0f * static_cast<float>(f % 2);
            frame.shear = {0.05f * static_cast<float>(f % 3), 0.1f, 0.02f * static_cast<float>(f)};
            frame.x.assign(310, 0.0f);
            frame.y = frame.z = frame.x;
            // The neon atoms drift, the water stays.
            for (std::size_t i = 300; i < 310; ++i)
                frame.x[i] = 0.01f * static_cast<float>(f);
            t.frames.push_back(frame);
        }
        return t;
    }
    std::string Text(CPhysicalProperties& dlg, UINT id)
    {
        return dlg.GetDlgItemAs<CEdit>(id)->GetWindowText().GetString();
    }

    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    velt::doc::CZepDoc doc;
    std::unique_ptr<CPhysicalProperties> dlg =
        std::make_unique<CPhysicalProperties>([this] { return &doc; });
};

TEST_F(PhysicalPropertiesTest, ComputesShowsAndKeepsTheResult)
{
    Run(40).Write(env.Path("box.sim"));
    ASSERT_TRUE(dlg->Create());
    dlg->OnCommand(CPhysicalProperties::IDC_COMPUTE, BN_CLICKED);
    EXPECT_TRUE(boxes.ShownIds().empty()) << boxes.Shown()[0].text.GetString();
    EXPECT_EQ(dlg->m_bComputed, 1);
    EXPECT_EQ(std::string(dlg->m_strSimPath), env.Path("box.sim"));
    EXPECT_EQ(dlg->m_nKinds, 2);
    // Each value to its error's decimal place (the error to two significant
    // digits), and one the run kept (a cell angle, ± 0 in the notes) to four
    // digits.
    auto decimals = [](const std::string& s) {
        return s.find('.') == std::string::npos ? 0 : static_cast<int>(s.size() - s.find('.') - 1);
    };
    for (UINT id : {CPhysicalProperties::IDC_DENSITY, CPhysicalProperties::IDC_COMPRESSIBILITY,
                    CPhysicalProperties::IDC_VISCOSITY}) {
        const std::string value = Text(*dlg, id), error = Text(*dlg, id + CPhysicalProperties::IDC_ERROR_OFFSET);
        if (value == "not available" || error == "± 0")
            continue;
        EXPECT_EQ(decimals(value), decimals(error)) << id << ": " << value << " " << error;
    }
    const std::string density = Text(*dlg, CPhysicalProperties::IDC_DENSITY);
    EXPECT_EQ(density, platform::FormatC("%.*f", decimals(density), dlg->m_dDensity)) << "the value rounded";
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_CELL_A + 5), "90.00");

    auto* kinds = dlg->GetDlgItemAs<CComboBox>(CPhysicalProperties::IDC_KINDS);
    ASSERT_EQ(kinds->GetCount(), 2);
    EXPECT_EQ(kinds->GetCurSel(), 0);
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_SELF_DIFFUSION), "not available") << "the water stays";
    kinds->SetCurSel(1);
    dlg->OnCommand(CPhysicalProperties::IDC_KINDS, CBN_SELCHANGE);
    ASSERT_GT(dlg->m_pKindCoefficients[1], 0.0);
    // The atoms drift as one: no spread between their groups, and the value
    // to four digits.
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_SELF_DIFFUSION + CPhysicalProperties::IDC_ERROR_OFFSET), "± 0");
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_SELF_DIFFUSION),
              velt::ff::SentenceNumber(dlg->m_pKindCoefficients[1], 4));

    // Each value's error beside it.
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_DENSITY + CPhysicalProperties::IDC_ERROR_OFFSET).rfind("± ", 0), 0u);

    // 0 K at every stored step: values shown, 702, and the result is not kept as valid.
    ff_test::FitTrajectory cold = Run(40);
    for (auto& f : cold.frames)
        f.temperature = 0.0f;
    cold.Write(env.Path("box.sim"));
    dlg->OnCompute();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CPhysicalProperties::kMsgUnusable});
    EXPECT_EQ(dlg->m_bComputed, 0);
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_COMPRESSIBILITY), "infinite");
    dlg->DestroyWindow();
}

// Molecules whose dipole never turns (a glass, a cell too short for the
// polar groups to turn): the dielectric constant of the frozen dipole means
// nothing, and its box says not to be trusted, as the notes do, instead of
// showing it.
TEST_F(PhysicalPropertiesTest, AFrozenDipoleShowsNoDielectricConstant)
{
    const double charges[] = {-0.8, 0.4, 0.4};
    for (int a = 0; a < 3; ++a)
        velt::doc::CZepDoc::GetAtomOf(doc.GetMolType(0), a)->charge = charges[a];
    ff_test::FitTrajectory t = Run(40);
    t.kinds[0].bond1 = {1, 1}; // a molecule: its atoms move together
    t.kinds[0].bond2 = {2, 3};
    t.kinds[0].bondTypes = {"1   ", "1   "};
    for (auto& f : t.frames)
        for (std::size_t w = 0; w < 100; ++w)
            f.x[3 * w + 1] = f.x[3 * w + 2] = 0.01f; // both hydrogens off their oxygen, always the same way
    t.Write(env.Path("box.sim"));
    ASSERT_TRUE(dlg->Create());
    dlg->OnCompute();
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_DIELECTRIC), "not to be trusted");
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_DIELECTRIC + CPhysicalProperties::IDC_ERROR_OFFSET), "");
    EXPECT_EQ(dlg->m_dDielectric, 0.0) << "no fitting target from it";
    const std::string notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("with the mean dipole of the cell subtracted it would be"), std::string::npos) << notes;
    dlg->DestroyWindow();
}

// A constant-volume run with stored steps whose shear stress does not carry
// from one to the next: neither value can come from it, and the dialog says
// why instead of showing a number; the other values stay usable.
TEST_F(PhysicalPropertiesTest, SaysWhyAValueIsNotAvailable)
{
    ff_test::FitTrajectory t = Run(40, true);
    for (std::size_t f = 0; f < t.frames.size(); ++f)
        t.frames[f].shear = {f % 2 ? 0.3f : -0.3f, f % 2 ? -0.2f : 0.2f, 0.1f * static_cast<float>(f % 3) - 0.1f};
    t.Write(env.Path("box.sim"));
    ASSERT_TRUE(dlg->Create());
    dlg->OnCompute();
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_EQ(dlg->m_bComputed, 1);
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_COMPRESSIBILITY), "not available");
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_VISCOSITY), "not available");
    EXPECT_EQ(dlg->m_dCompressibility, 0.0) << "no fitting target from a value the run cannot give";
    EXPECT_EQ(dlg->m_dViscosity, 0.0);
    const std::string notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("kept its volume constant"), std::string::npos) << notes;
    EXPECT_NE(notes.find("100 fs apart"), std::string::npos) << notes; // 100 steps of the trajectory's 1 fs
    EXPECT_NE(Text(*dlg, CPhysicalProperties::IDC_DENSITY), "not available");

    // A constant-pressure run's compressibility is shown again, the note gone,
    // and the notes say how the halves of the steps agree.
    Run(40).Write(env.Path("box.sim"));
    dlg->OnCompute();
    EXPECT_NE(Text(*dlg, CPhysicalProperties::IDC_COMPRESSIBILITY), "not available");
    const std::string npt = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_EQ(npt.find("Compressibility"), std::string::npos) << npt;
    EXPECT_NE(npt.find("Computed from the stored steps 100 to 4000 (40 steps"), std::string::npos) << npt;
    EXPECT_NE(npt.find("Density: "), std::string::npos) << npt;
    EXPECT_NE(npt.find(" (halves "), std::string::npos) << npt;

    // A volume that drifts: not in equilibrium, with the drift, and no target.
    ff_test::FitTrajectory drifting = Run(40);
    for (std::size_t f = 0; f < drifting.frames.size(); ++f)
        drifting.frames[f].volume = 1000.0f - 2.0f * static_cast<float>(f) + static_cast<float>(f % 2);
    drifting.Write(env.Path("box.sim"));
    dlg->OnCompute();
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_COMPRESSIBILITY), "not in equilibrium");
    EXPECT_EQ(dlg->m_dCompressibility, 0.0);
    const std::string drift = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(drift.find("the volume drifts from 981.5 to 941.5"), std::string::npos) << drift;
    dlg->DestroyWindow();
}

TEST_F(PhysicalPropertiesTest, RefusesMissingDamagedAndForeignTrajectories)
{
    ASSERT_TRUE(dlg->Create());
    // No trajectory: 700; the types are listed, choosing one shows nothing.
    dlg->OnCompute();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CPhysicalProperties::kMsgCannotRead});
    EXPECT_NE(boxes.Shown()[0].text.Find("box.sim"), -1);
    auto* kinds = dlg->GetDlgItemAs<CComboBox>(CPhysicalProperties::IDC_KINDS);
    EXPECT_EQ(kinds->GetCount(), 2);
    kinds->SetCurSel(1);
    dlg->OnKindSelChange();
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_SELF_DIFFUSION), "");

    const std::string path = env.Path("box.sim");
    Run(8).Write(path);
    std::string bytes = testing_support::TempEnvironment::ReadFile(path);
    Run(9).Write(path);
    const std::size_t frame = testing_support::TempEnvironment::ReadFile(path).size() - bytes.size();
    struct Case {
        const char* what;
        std::string bytes;
        UINT message;
        const char* says; // why, and what the user can do
    };
    std::string sp = bytes;
    velt::base::PokeInt(sp, 4, static_cast<std::int32_t>(0xcdb0b3bd));
    std::string older = bytes;
    velt::base::PokeInt(older, 4, static_cast<std::int32_t>(0xcdb0b3ba));
    const Case cases[] = {
        {"the variable-composition layout", sp, CPhysicalProperties::kMsgWrongLayout,
         "supply (deposition) run, whose number of atoms grows"},
        {"an older layout", older, CPhysicalProperties::kMsgWrongLayout, "Run the MD input again"},
        {"not a trajectory", "plain text, not a trajectory", CPhysicalProperties::kMsgWrongLayout,
         "not a trajectory at all"},
        {"no whole stored step", bytes.substr(0, bytes.size() - 8 * frame + frame / 2), CPhysicalProperties::kMsgCannotRead,
         "holds at most"},
    };
    for (const Case& c : cases) {
        env.WriteFile("box.sim", c.bytes);
        boxes.Clear();
        dlg->OnCompute();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message}) << c.what;
        EXPECT_EQ(dlg->m_bComputed, 0) << c.what;
        ASSERT_FALSE(boxes.Shown().empty()) << c.what;
        EXPECT_NE(boxes.Shown()[0].text.Find(c.says), -1) << c.what << ": " << boxes.Shown()[0].text.GetString();
    }
    // The supply run's message says what to do instead.
    env.WriteFile("box.sim", sp);
    boxes.Clear();
    dlg->OnCompute();
    EXPECT_NE(boxes.Shown()[0].text.Find("take its last stored step as a new MD input"), -1);
    dlg->DestroyWindow();
}

// A run that stopped part way is evaluated over the whole stored steps its
// trajectory holds; which steps are evaluated is chosen in the dialog, and
// choosing them leaves the input as it was.
TEST_F(PhysicalPropertiesTest, EvaluatesAStoppedRunAndTheChosenStepsWithoutEditingTheInput)
{
    const std::string path = env.Path("box.sim");
    Run(40).Write(path);
    const std::string whole = testing_support::TempEnvironment::ReadFile(path);
    Run(41).Write(path);
    const std::size_t frame = testing_support::TempEnvironment::ReadFile(path).size() - whole.size();
    // 30 whole stored steps and part of the next, of a run planned for 40.
    env.WriteFile("box.sim", whole.substr(0, whole.size() - 10 * frame + frame / 2));
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_FROM), "100");
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_TO), "3000");
    dlg->OnCompute();
    EXPECT_TRUE(boxes.ShownIds().empty()) << boxes.Shown()[0].text.GetString();
    EXPECT_EQ(dlg->m_bComputed, 1);
    std::string notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("Computed from the stored steps 100 to 3000 (30 steps"), std::string::npos) << notes;
    EXPECT_NE(notes.find("whole stored steps up to step 3000, where its header names steps up to 4000"),
              std::string::npos)
        << notes;

    // From step 1000 to 2500, chosen in the dialog: the input keeps its own steps.
    const bool modified = doc.IsModified();
    dlg->SetDlgItemText(CPhysicalProperties::IDC_FROM, "1000");
    dlg->SetDlgItemText(CPhysicalProperties::IDC_TO, "2500");
    dlg->OnCompute();
    notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("Computed from the stored steps 1000 to 2500 (16 steps"), std::string::npos) << notes;
    EXPECT_EQ(doc.m_firstOutputStep, 0);
    EXPECT_EQ(doc.IsModified(), modified);

    // Steps that hold no stored step: the trajectory reads, and the message
    // says what was asked, not that it cannot be read.
    dlg->SetDlgItemText(CPhysicalProperties::IDC_FROM, "1010");
    dlg->SetDlgItemText(CPhysicalProperties::IDC_TO, "1050");
    boxes.Clear();
    dlg->OnCompute();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CPhysicalProperties::kMsgCannotEvaluate});
    ASSERT_FALSE(boxes.Shown().empty());
    const CString refusal = boxes.Shown()[0].text;
    EXPECT_EQ(refusal.Find("cannot be read"), -1) << refusal.GetString();
    EXPECT_NE(refusal.Find("reads, but its physical properties cannot be computed as asked"), -1)
        << refusal.GetString();
    EXPECT_NE(refusal.Find("no stored step lies between the steps 1010 and 1050"), -1) << refusal.GetString();
    dlg->DestroyWindow();
}

// A continuation's trajectory joined to the run before: by default its own
// steps; "Whole joined run" takes the joined run from its start.
TEST_F(PhysicalPropertiesTest, AJoinedRunIsEvaluatedOverItsOwnStepsOrAsAWhole)
{
    ff_test::FitTrajectory t = Run(40);
    t.rangeWord = 1;
    t.ensemble = 4;
    t.Write(env.Path("box.sim"));
    doc.m_totalSteps = 2000; // this input's run: the last 2000 of the 4000 steps
    ASSERT_TRUE(dlg->Create());
    auto* whole = dlg->GetDlgItemAs<CButton>(CPhysicalProperties::IDC_WHOLE_RUN);
    EXPECT_TRUE(whole->IsWindowEnabled());
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_FROM), "2100");
    dlg->OnCompute();
    std::string notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("Computed from the stored steps 2100 to 4000 (20 steps"), std::string::npos) << notes;
    EXPECT_NE(notes.find("their steps, 100 to 2000, are left out"), std::string::npos) << notes;

    dlg->CheckDlgButton(CPhysicalProperties::IDC_WHOLE_RUN, 1);
    dlg->OnCommand(CPhysicalProperties::IDC_WHOLE_RUN, BN_CLICKED);
    EXPECT_EQ(Text(*dlg, CPhysicalProperties::IDC_FROM), "100");
    dlg->OnCompute();
    EXPECT_TRUE(boxes.ShownIds().empty()) << boxes.Shown()[0].text.GetString();
    notes = dlg->GetDlgItemText(CPhysicalProperties::IDC_NOTES).GetString();
    EXPECT_NE(notes.find("Computed from the stored steps 100 to 4000 (40 steps, 100 fs apart) of the joined "
                         "trajectory: the steps before 2100"),
              std::string::npos)
        << notes;
    dlg->DestroyWindow();
}

} // namespace ffdlg_test
