// A planar centre given a harmonic improper from a small library: the
// force-field part assigns centre-first terms, the converter writes them and
// the engine's check run reports the formula's energy at the geometry.
#include "VeltForcefield/ZepDocPotentials.h"

#include "Dynacore/Dynacore.h"
#include "FfTestSupport.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CnvExp.h"
#include "platform/File.h"

#include <array>
#include <cmath>
#include <filesystem>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;
using namespace velt::ff;
using namespace ff_test;

namespace fs = std::filesystem;

namespace {


using Vec = std::array<double, 3>;
Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The improper angle of the quadruplet i (centre), j, k, l: the angle
// between the planes i-j-k and j-k-l.
double Chi(const Vec& p1, const Vec& p2, const Vec& p3, const Vec& p4)
{
    const Vec b1 = Sub(p1, p2), b2 = Sub(p3, p2), b3 = Sub(p4, p3);
    const double l1 = std::sqrt(Dot(b1, b1)), l2 = std::sqrt(Dot(b2, b2)), l3 = std::sqrt(Dot(b3, b3));
    const double c0 = Dot(b1, b3) / (l1 * l3), c1 = Dot(b1, b2) / (l1 * l2), c2 = -Dot(b3, b2) / (l3 * l2);
    return std::acos((c1 * c2 + c0) / std::sqrt((1 - c1 * c1) * (1 - c2 * c2)));
}

const char kImproper[] = "1406 4 3 2 2 0\n"
                         "E = K*(chi-chi0)^2\n"
                         "K               chi0            \n"
                         "1 2\n"
                         "1 3\n"
                         "1 4\n"
                         "C    O    H    H    *  *  *  40.0 0.0 \n"
                         "C    H    H    O    *  *  *  40.0 0.0 \n";

} // namespace

TEST_F(PotLibRootsTest, ACentreFirstImproperIsAssignedAndRun)
{
    // Formaldehyde with its carbon lifted 0.15 A out of the plane of O, H, H.
    const double edge = 30.0;
    const Vec c {15.0, 15.0, 15.15}, o {15.0, 16.2, 15.0}, h1 {15.94, 14.46, 15.0}, h2 {14.06, 14.46, 15.0};
    KesDbMolCrystal sys;
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    auto* m = new KesDbMolecule("HCHO");
    for (const auto& [name, p, mass] : {std::tuple {"C   ", c, 12.011}, std::tuple {"O   ", o, 15.999},
                                        std::tuple {"H   ", h1, 1.008}, std::tuple {"H   ", h2, 1.008}})
        m->AppendAtom(new KesDbAtomV(name, Vertex3D(p[0] / edge, p[1] / edge, p[2] / edge), mass, 0.0, 0.5));
    for (int b : {2, 3, 4})
        m->AppendBond(new DbBondV("1 ", 1, b));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    sys.AppendMol(m);
    sys.UpdateMolTypeList();

    CZepDoc doc;
    ASSERT_NE(0, doc.SetSystemFromCrystal(sys));
    AssignAllPotentials(doc);
    ASSERT_EQ(1, doc.m_intraCount);
    env.WriteFile("common/PotLib/Planar/Carbonyl/improper", kImproper);
    ASSERT_TRUE(SetIntraLibrary(doc, 0, "Carbonyl", (common + "/Planar").c_str()));
    doc.SetTimeStep(0.5);
    doc.SetTotalSteps(10);
    doc.SetFirstOutputStep(10);
    doc.SetLastOutputStep(10);
    doc.SetOutputInterval(10);
    const std::string folder = env.Path("runs");
    fs::create_directories(folder);
    ASSERT_TRUE(doc.OnSaveDocument((folder + "/hcho.zep").c_str()));

    CnvExp cnv;
    cnv.SetRunMode(2);
    ASSERT_EQ(0,
              cnv.Convert("hcho", folder.c_str(), folder.c_str(), kShippedPotLib.c_str(), ".zep", ".exp", ".rst",
                          "functype.dat"))
        << cnv.GetErrorText().GetString();
    const EngineInput in = velt::db::ExpFile::ReadFile(folder + "/hcho.exp");
    ASSERT_EQ(1u, in.intraFunctions.size());
    const EngineFunction& f = in.intraFunctions[0];
    EXPECT_EQ(1406, f.kind);
    ASSERT_EQ(1u, f.groups.size());
    ASSERT_EQ(3u, f.groups[0].terms.size()); // one choice of three neighbours, three terms
    const Vec at[] = {c, o, h1, h2};
    double expected = 0;
    for (const auto& t : f.groups[0].terms) {
        ASSERT_EQ(4u, t.atoms.size());
        EXPECT_EQ(1, t.atoms[0]) << "centre first";
        const double chi = Chi(at[t.atoms[0] - 1], at[t.atoms[1] - 1], at[t.atoms[2] - 1], at[t.atoms[3] - 1]);
        EXPECT_GT(chi, 0.05);
        expected += 40.0 * chi * chi;
    }

    const auto back = fs::current_path();
    fs::current_path(folder);
    const int rc = MDMAIN("hcho", 4);
    fs::current_path(back);
    std::string msg, errors;
    platform::ReadWholeFile(folder + "/hcho.msg", msg);
    platform::ReadWholeFile(folder + "/hcho.err", errors);
    ASSERT_EQ(0, rc) << errors;
    const std::string key = "Potential energy at the start: ";
    const auto pos = msg.find(key);
    ASSERT_NE(std::string::npos, pos) << msg;
    EXPECT_NEAR(std::stod(msg.substr(pos + key.size())) / 4.184, expected, 1e-6 * expected) << msg;
}
