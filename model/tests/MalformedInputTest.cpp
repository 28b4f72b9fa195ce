// Every reader of outside text turns bad input into FsException and nothing
// else: no other exception, no read out of bounds, no index out of range
// later. Each fixture is valid with its defaults; each row breaks one thing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "VeltDB/KesDbCrystal.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;
using namespace velt::db;

using namespace format_test;

namespace {

struct Reader {
    const char* name;
    std::string fixture; // with {NAME}, {N} (a count) and {B1} (a bond's first atom)
    int atoms; // atoms a bond may name
    bool columns; // numbers in three fixed columns (MDL)
    std::function<void(FileStream&)> read;
};

std::string Fill(const Reader& r, std::map<std::string, std::string> values)
{
    std::map<std::string, std::string> all = {{"{NAME}", "Name"}, {"{N}", "3"}, {"{B1}", "1"}};
    for (auto& [k, v] : values)
        all[k] = v;
    std::string text = r.fixture;
    for (const auto& [key, value] : all) {
        std::string v = value;
        if (r.columns && key != "{NAME}")
            v = std::string(v.size() < 3 ? 3 - v.size() : 0, ' ') + v;
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), v);
    }
    return text;
}

std::string FirstHalf(const std::string& text)
{
    size_t lines = std::count(text.begin(), text.end(), '\n');
    size_t at = 0;
    for (size_t i = 0; i < lines / 2; ++i)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

std::vector<Reader> Readers()
{
    static KesDbCrystal cry;
    static KesDbMolCrystal mcr;
    static KesDbMolecule mol;
    static KesDbAtomV atom;
    return {
        {"atom line", "{NAME} 12.011 0.1 0.2 0.3 -0.12\n", 0, false, [](FileStream& fs) { atom.ReadAtom(fs); }},
        {".cry",
         "t\nm\nk\n5.64 5.64 5.64 90 90 90\n1\n{NAME}   {N}   0   2   1   200\n"
         "1   Na   22.99 0 0 0 1\n2   Cl   35.453 0.5 0.5 0.5 -1\n3   Na   22.99 0 0.5 0.5 1\n",
         0, false, [](FileStream& fs) { cry.ReadCrydb(fs); }},
        {".mcr",
         "t\nm\nk\n10 10 10 90 90 90\n1\n{NAME}   3   2   2   {N}   200\n"
         "1   O    15.999 0.1 0.1 0.1 -0.8\n2   H    1.008 0.2 0.1 0.1 0.4\n3   H    1.008 0.1 0.2 0.1 0.4\n"
         "1   O    15.999 0.5 0.1 0.1 -0.8\n2   H    1.008 0.6 0.1 0.1 0.4\n3   H    1.008 0.5 0.2 0.1 0.4\n"
         "1   O    15.999 0.1 0.5 0.1 -0.8\n2   H    1.008 0.2 0.5 0.1 0.4\n3   H    1.008 0.1 0.6 0.1 0.4\n"
         "{B1}   2   1 \n1   3   1 \n",
         3, false, [](FileStream& fs) { mcr.ReadMcrdb(fs); }},
        {"BDL",
         "000001 10 10 10\n000002 90 90 90\n000003 1 2\n000004 {NAME} {N} 3 2\n"
         "000005 O    -0.8 0.1 0.1 0.1 15.999\n000006 H    0.4 0.2 0.1 0.1 1.008\n000007 H    0.4 0.1 0.2 0.1 1.008\n"
         "000005 O    -0.8 0.5 0.1 0.1 15.999\n000006 H    0.4 0.6 0.1 0.1 1.008\n000007 H    0.4 0.5 0.2 0.1 1.008\n"
         "000005 O    -0.8 0.1 0.5 0.1 15.999\n000006 H    0.4 0.2 0.5 0.1 1.008\n000007 H    0.4 0.1 0.6 0.1 1.008\n"
         "000008 {B1} 2 1 \n000009 1 3 1 \n",
         3, false, [](FileStream& fs) { mcr.ReadBdl(fs); }},
        {".mol",
         "t\nm\nk\n0 0 0 0 0 0\n1\n{NAME}   {N}   2   2   1   200\n"
         "1   O    15.999 0 0 0.117 -0.8\n2   H    1.008 0 0.757 -0.469 0.4\n3   H    1.008 0 -0.757 -0.469 0.4\n"
         "{B1}   2   1 \n1   3   1 \n",
         3, false, [](FileStream& fs) { mol.ReadMoldb(fs); }},
        {"MDL molfile",
         "{NAME}\n\n\n{N}  2  0  0  0  0  0  0  0  0  1 V2000\n"
         "    0.0000    0.0000    0.1170 O   0  0\n    0.0000    0.7570   -0.4690 H   0  0\n"
         "    0.0000   -0.7570   -0.4690 H   0  0\n{B1}  2  1  0\n  1  3  1  0\nM  END\n",
         3, true, [](FileStream& fs) { mol.ReadMdl(fs, 1); }},
        {"MOPAC-style text",
         "{N} 2\n0.0 0.0 0.117 {NAME} -0.8 0 0\n0.0 0.757 -0.469 H 0.4 0 0\n0.0 -0.757 -0.469 H 0.4 0 0\n"
         "{B1} 2 1 0\n1 3 1 0\n",
         3, false, [](FileStream& fs) { mol.ReadMopac(fs, 1, 1); }},
        {"CSF",
         "tag\nobject_class atom\nID sym anum chrg xyz_coordinates pchrg\n"
         "1 {NAME} 8 0 0.000 0.000 0.117 -0.8\n2 H 1 0 0.000 0.757 -0.469 0.4\n"
         "3 H 1 0 0.000 -0.757 -0.469 0.4\nproperty_flags:\n"
         "object_class connector\nID dflag objCls1 objCls2 objID1 objID2\n"
         "1 0xa0 atom bond {B1} 1\n2 0xa0 atom bond 2 1\n3 0xa0 atom bond 1 2\n4 0xa0 atom bond 3 2\n"
         "property_flags:\nobject_class bond\nID type\n1 single\n2 single\nproperty_flags:\n",
         3, false, [](FileStream& fs) { mol.ReadCsf(fs, 0); }},
    };
}

} // namespace

TEST(MalformedInput, EachReaderThrowsItsCauseAndNothingElse)
{
    TblAtom::Reset();
    const std::string longToken(10000, 'X');
    for (const Reader& r : Readers()) {
        const bool hasCount = r.fixture.find("{N}") != std::string::npos;
        const bool hasBond = r.fixture.find("{B1}") != std::string::npos;
        struct Row {
            const char* what;
            std::string text;
            int cause;
        };
        std::vector<Row> rows = {
            {"valid", Fill(r, {}), 0},
            {"CR LF copy", WithCrLf(Fill(r, {})), 0},
            {"truncated", FirstHalf(Fill(r, {})), 1},
            {"empty", "", 1},
            {"10,000-character token", Fill(r, {{"{NAME}", longToken}}), 1},
        };
        if (hasCount) {
            rows.push_back({"negative count", Fill(r, {{"{N}", "-1"}}), 1});
            rows.push_back({"count beyond the data", Fill(r, {{"{N}", "2147483647"}}), 1});
        }
        if (hasBond) {
            rows.push_back({"bond to atom 0", Fill(r, {{"{B1}", "0"}}), 1});
            rows.push_back({"bond to atom N+1", Fill(r, {{"{B1}", std::to_string(r.atoms + 1)}}), 1});
        }
        for (const Row& row : rows) {
            if (r.columns && row.what == std::string("count beyond the data"))
                continue; // three columns hold no such count
            EXPECT_EQ(ReadCause(row.text, r.read), row.cause) << r.name << ": " << row.what;
            if (!row.text.empty()) {
                EXPECT_EQ(ReadCauseFromFile(row.text, r.read), row.cause) << r.name << " from a file: " << row.what;
            }
        }
    }
}

TEST(MalformedInput, CountsAreCheckedBeforeTheyAreTrusted)
{
    // A bond count far beyond the data ends at the data, not in allocation.
    KesDbMolCrystal y;
    EXPECT_EQ(ReadCause("000001 1 1 1\n000002 90 90 90\n000003 1 2\n000004 K 1 1 2147483647\n"
                        "000005 C    0 0 0 0 12\n000006 1 1 1 \n",
                        [&](FileStream& fs) { y.ReadBdl(fs); }),
              1);
    EXPECT_EQ(ReadCause("t\nm\nk\n1 1 1 90 90 90\n1\nK 1 2147483647 1 1 200\n1 C 12 0 0 0 0\n",
                        [&](FileStream& fs) { y.ReadMcrdb(fs); }),
              1);

    // An unbonded kind becomes one molecule of A × M atoms.
    KesDbMolCrystal x;
    EXPECT_EQ(ReadCause("000001 1 1 1\n000002 90 90 90\n000003 1 2\n000004 K 65536 65536 0\n",
                        [&](FileStream& fs) { x.ReadBdl(fs); }),
              1);
    EXPECT_EQ(
        ReadCause("t\nm\nk\n1 1 1 90 90 90\n1\nK 65536 0 1 65536 200\n", [&](FileStream& fs) { x.ReadMcrdb(fs); }), 1);
    // Bonds in a kind without atoms can name no atom.
    EXPECT_EQ(ReadCause("000001 1 1 1\n000002 90 90 90\n000003 1 2\n000004 K 2147483647 0 1\n",
                        [&](FileStream& fs) { x.ReadBdl(fs); }),
              1);
}
