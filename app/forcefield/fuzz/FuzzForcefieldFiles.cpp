// libFuzzer target: a potential function file and a function-type table
// made of arbitrary bytes are read without a crash or an unbounded read,
// and the file, as the one function of a library, is assigned to ethane's
// intramolecular and intermolecular entries and reported (the road of
// Apply Rules) without a crash or an allocation its header alone decides;
// the same bytes as the library's description are read for its statements
// and for the combining rule by which ethane's and argon's rows combine.
#include "VeltDocument/FunctypeDoc.h"
#include "VeltDocument/ZepSettings.h"
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/PotLibFile.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "testing/FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace velt::doc;
using namespace velt::ff;

namespace {

// One ethane: two carbons and six hydrogens, seven bonds.
void AddEthane(CZepDoc& doc)
{
    const char* names[] = {"C", "C", "H", "H", "H", "H", "H", "H"};
    const int bonds[][2] = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}};
    doc.AddMolType("ethane", 1, 8, 7, 2, 1);
    for (const char* n : names)
        doc.AddMolTypeAtom(n[0] == 'C' ? 1 : 2, n, 1.0, 0.0, 0.0, 0.0, 0.0, 0);
    for (const auto& b : bonds)
        doc.AddMolTypeBond(b[0], b[1], "1", 0);
    for (const char* n : names)
        doc.AddZmatEntry(n, 1.0, 0, 0.0, 0, 0.0, 0, 0);
    for (const char* n : names)
        doc.AddAtomPlacement(n, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0);
    doc.m_molTypeCount = doc.m_molTypes.Length();
}

void AddArgon(CZepDoc& doc)
{
    doc.AddMolType("argon", 1, 1, 0, 1, 1);
    doc.AddMolTypeAtom(1, "Ar", 39.948, 0.0, 0.0, 0.0, 0.0, 0);
    doc.AddAtomPlacement("Ar", 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0);
    doc.m_molTypeCount = doc.m_molTypes.Length();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = fuzz_support::Path("libs");
    const std::string path = folder + "/Fuzz/function";
    if (!fuzz_support::WriteFile(path, data, size) || !fuzz_support::WriteFile(folder + "/Fuzz.txt", data, size))
        return 0;
    (void)LibraryCombiningRules("Fuzz", folder.c_str());
    (void)LibraryAdjustment("Fuzz", folder.c_str());
    (void)LibraryMadeFor("Fuzz", folder.c_str());
    PotLibFile f;
    f.Read(path.c_str());
    (void)f.Format();
    FunctypeDoc t;
    t.Read(path.c_str());

    g_bPot3 = FALSE;
    CZepDoc doc;
    doc.SetCellLengths(30.0, 30.0, 30.0);
    AddEthane(doc);
    AddArgon(doc);
    doc.ResetPotentialTable();
    AssignAllPotentials(doc);
    std::vector<CString> unreadable;
    SetIntraLibrary(doc, 0, "Fuzz", folder.c_str(), &unreadable);
    for (int row : {0, 1})
        SetInterLibrary(doc, row, "Fuzz", folder.c_str(), &unreadable);
    SetCombinedRow(doc, 2);
    for (BOOL intra : {TRUE, FALSE})
        for (int row = 0; row < (intra ? 1 : 3); ++row) {
            PotAssignStats stats;
            WriteAssignmentReport(doc, row, intra, nullptr, stats);
            (void)FormatAssignmentProgress(stats);
        }
    return 0;
}
