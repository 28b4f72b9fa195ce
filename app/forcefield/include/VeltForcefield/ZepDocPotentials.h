#pragma once
// The force-field side of the MD input document: queries on its potential
// table, the assignment of potential libraries to its entries (by choice or
// by the priority rules), the assignment report and the export of what was
// assigned as libraries of their own. Everything works on the document's
// table and trees; the document owns them and stores them in its file.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {
class FileStream;
}

namespace velt::ff {

// Message ids.
inline constexpr UINT kMsgLibNameTooLong = 251;

// Function types that the assignment treats specially.
enum PotFuncTypes {
    kTorsionShared1 = 1401, // values shared out among torsions of one central bond
    kOutOfPlane3 = 1402,
    kOutOfPlane1 = 1404,
    kOutOfPlaneCentreFirst = 1406,
    kTorsionShared3 = 1407,
    kOutOfPlane3b = 1408,
    kTorsionShared4 = 1409,
};

// ---- the table: entries and their molecule types -------------------------
// Intramolecular entry i is the i-th entry of the table; intermolecular
// entry j the j-th after the intramolecular ones. Bad numbers give the
// neutral answer (null, 0, empty, FALSE).
velt::doc::PotTableEntry* GetPotEntry(const velt::doc::CZepDoc& doc, int number);
velt::doc::PotTableEntry* GetIntraEntry(const velt::doc::CZepDoc& doc, int i);
velt::doc::PotTableEntry* GetInterEntry(const velt::doc::CZepDoc& doc, int j);
velt::doc::MolTypeRec* GetIntraMolType(const velt::doc::CZepDoc& doc, int i);
BOOL GetInterMolTypes(const velt::doc::CZepDoc& doc, int j, velt::doc::MolTypeRec*& first,
                      velt::doc::MolTypeRec*& second);
BOOL GetInterMolTypes3(const velt::doc::CZepDoc& doc, int j, velt::doc::MolTypeRec*& first,
                       velt::doc::MolTypeRec*& second, velt::doc::MolTypeRec*& third);
CString GetIntraLibName(const velt::doc::CZepDoc& doc, int i);
CString GetInterLibName(const velt::doc::CZepDoc& doc, int j);
CString GetIntraLibFolder(const velt::doc::CZepDoc& doc, int i);
CString GetInterLibFolder(const velt::doc::CZepDoc& doc, int j);
int GetPotKind(const velt::doc::CZepDoc& doc, int i);
double GetScalePercent1(const velt::doc::CZepDoc& doc, int i);
double GetScalePercent2(const velt::doc::CZepDoc& doc, int i);
int GetSwitchFlag(const velt::doc::CZepDoc& doc, int i);
void SetIntraSettings(velt::doc::CZepDoc& doc, int i, int kind, double percent1, double percent2, int switchFlag);
// The engine weighs the 1-4 pairs of every molecule type by one pair of
// percentages. The intramolecular entries whose types have pairs three or
// more bonds apart, when their percentages are not all the same; empty
// when they agree.
std::vector<int> EntriesOfDifferentScalePercents(const velt::doc::CZepDoc& doc);
BOOL GetIntraAtomCount(const velt::doc::CZepDoc& doc, int i, int& count);
BOOL GetInterAtomCounts(const velt::doc::CZepDoc& doc, int j, int& first, int& second);
BOOL GetIntraAtomName(const velt::doc::CZepDoc& doc, int i, int atom, CString& name);
BOOL GetInterAtomName1(const velt::doc::CZepDoc& doc, int j, int atom, CString& name);
BOOL GetInterAtomName2(const velt::doc::CZepDoc& doc, int j, int atom, CString& name);
// Atom kinds of all molecule types before the given one.
int GetKindOffset(const velt::doc::CZepDoc& doc, const velt::doc::MolTypeRec* type);
// The first atom of the kind with that global (1-based) number.
const velt::doc::MolTypeAtom* GetKindAtom(const velt::doc::CZepDoc& doc, int kind);

// ---- assignment ----------------------------------------------------------
// Gives the entry at a table position its library (name in folder) and
// assigns it. "Don't Use" removes the entry's potentials. A name that is
// empty, longer than 20 characters (message 251) or not a library folder is
// refused: FALSE, and the entry keeps its library. unreadable, when given,
// receives the function files of the library that could not be read in
// full; those without a usable header are left out of the entry's list.
BOOL SetEntryLibrary(velt::doc::CZepDoc& doc, int position, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
BOOL SetIntraLibrary(velt::doc::CZepDoc& doc, int i, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
BOOL SetInterLibrary(velt::doc::CZepDoc& doc, int j, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
// Builds both assignment trees from every entry's library; the one who
// resets the document's table (or changes its system) runs it afterwards.
void AssignAllPotentials(velt::doc::CZepDoc& doc);
BOOL AssignIntraPotentials(velt::doc::CZepDoc& doc);
BOOL AssignInterPotentials(velt::doc::CZepDoc& doc);
BOOL BuildLibraryNodes(velt::doc::CZepDoc& doc, velt::doc::PotTableEntry* entry, BOOL intra);
BOOL AssignEntry(velt::doc::CZepDoc& doc, velt::doc::PotTableEntry* entry, BOOL intra);
BOOL IsLibraryFolder(const char* name, const char* folder);
// The bond of the molecule type between the term's atoms at two 1-based
// positions (either direction); null when they are not bonded.
const velt::doc::MolTypeBond* GetBondType(const velt::doc::MolTypeRec* type, const int* termAtoms, int a, int b);
// The constraint kind (0 to 3) that the description beside a library
// states for the molecule types it serves, in a line "Constraint kind: N"
// (a rigid model states 2); -1 when the library states none.
int LibraryConstraintKind(const char* name, const char* folder);
// The 1-4 percentages (Lennard-Jones and the other pair forms first, then
// Coulomb, 0 to 100) that the description beside a library states for the
// molecule types it serves, in a line "1-4 percentages: 50 50"; false when
// it states none (or numbers outside 0 to 100).
bool LibraryScalePercents(const char* name, const char* folder, double& lennardJones, double& coulomb);
// The folder that holds the library of that name, for an entry of a
// document read from its file (which keeps no folders): the folder of the
// first priority rule that names it, else that of the one library of that
// name in the Common and Personal roots; empty when there is none, or more
// than one and no rule names it.
CString FindLibraryFolder(const char* name);
// Gives every entry that has a library but no folder (a document read from
// its file) the folder FindLibraryFolder finds for it.
void RestoreLibraryFolders(velt::doc::CZepDoc& doc);
// What the description beside a library says it is made for, in a line
// "Made for: ..." and the indented lines that go on from it, as one line;
// empty when it says nothing.
CString LibraryMadeFor(const char* name, const char* folder);
// What the description beside a library says this suite changed of the
// published model, in a line "Adjusted: ..." and the indented lines that
// go on from it, as one line; empty when it says nothing.
CString LibraryAdjustment(const char* name, const char* folder);
// Picks a library for each selected entry (intramolecular or
// intermolecular numbers) from the priority rules and sets it. A rule fits
// when it accepts every atom's name and its library's description, in a
// line "Bonded neighbours: C 4, H 1 (C)", lets each atom of a listed name
// have its number of bonded neighbours, named as listed in parentheses
// where the line lists names, and, when it has a line "Only with molecules
// of: O, H", the input holds a molecule type of exactly those atom names
// (water beside the ions of a set made for ions in water). An
// intramolecular entry takes the constraint kind and the 1-4 percentages
// its library states. A row of two molecule types that no rule fits, or
// that the rules would give the library of only one of the two types' own
// rows, takes the two models combined by their libraries' rule where they
// state one (CombinedRows.h); the types' own rows go first. Returns the entries given a library, in selection
// order; unreadable, when given, receives the paths of the function files
// of the chosen libraries that could not be read.
std::vector<int> ApplyPriorityRules(velt::doc::CZepDoc& doc, const std::vector<int>& entries, BOOL intra,
                                    std::vector<CString>* unreadable = nullptr);
// What the entry's library was made for, when it was made for other
// molecules than the entry's: its description's line "Bonded neighbours:"
// does not fit the entry's molecule types (the methanol library chosen for
// methanol with water, whose hydrogens sit on an oxygen), its line "Only
// with molecules of: O, H" names a molecule type the input lacks (ions made
// for water, in a crystal), or the entry pairs two molecule types whose own
// rows take different libraries and it takes the library of one of them
// (polystyrene's for polyethylene with polystyrene). madeFor: the subject
// of the description's first line ("Methanol"), or the library's name;
// why: the rest of the trace's remark (", not for these molecule types").
// Both empty when the library fits the entry or says nothing.
struct LibraryFit {
    CString madeFor;
    std::string why;
    // The atoms take parameters made for other sites (other bonding, or the
    // other type's model), not only a model made for other company.
    bool otherSites = false;
};
LibraryFit LibraryMadeForOthers(const velt::doc::CZepDoc& doc, const velt::doc::PotTableEntry* entry);

// ---- report and export ---------------------------------------------------
struct PotAssignStats {
    int found = 0;
    int missing = 0;
    CString firstMissingFunction;
    CString firstMissingAtoms;
    bool constrained = false; // its kind switches off every bonded function: nothing is missing
    LibraryFit made; // the library was made for other molecules (LibraryMadeForOthers)
    CString combinedFrom; // a combined row: "Methanol and Water" (CombinedFrom)
};

// Counts the entry's found and missing terms into stats and, with a
// writer, writes the report lines, each found term with the record that
// gave its values when that is known. TRUE when at least one function applies
// and every term has values, when the entry's constraint kind switches off
// every bonded function of its library (a rigid model), or when there is
// nothing to report.
BOOL WriteAssignmentReport(const velt::doc::CZepDoc& doc, int entry, BOOL intra, velt::base::FileStream* writer,
                           PotAssignStats& stats);
// "75% (3/4)"; for a library made for other molecules "made for Methanol
// (3/4)", which claims no coverage of these; for a combined row "combined
// from Methanol and Water (16/16)".
CString FormatAssignmentProgress(const PotAssignStats& stats);

// Results of ExportAssignedLibraries.
enum ExportResult {
    kExportFailed = 0, // no library at all, or "functype.dat" unreadable
    kExportWritten = 1,
    kExportIncomplete = 2 // written, but some functions were left out (listed)
};
// Writes the found terms of every library as potential function files in
// "<folder>/<library>-<number>/". skipped, when given, receives one text
// per function left out and why.
int ExportAssignedLibraries(const velt::doc::CZepDoc& doc, const char* folder, std::vector<CString>* skipped = nullptr);

} // namespace velt::ff

#pragma GCC visibility pop
