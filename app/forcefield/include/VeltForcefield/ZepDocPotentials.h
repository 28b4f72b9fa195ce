#pragma once
// The force-field side of the MD input document: queries on its potential
// table, the assignment of potential libraries to its entries (by choice or
// by the priority rules), the assignment report and the export of what was
// assigned as libraries of their own. Everything works on the document's
// table and trees; the document owns them and stores them in its file.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class FileStream;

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
PotTableEntry* GetPotEntry(const CZepDoc& doc, int number);
PotTableEntry* GetIntraEntry(const CZepDoc& doc, int i);
PotTableEntry* GetInterEntry(const CZepDoc& doc, int j);
MolTypeRec* GetIntraMolType(const CZepDoc& doc, int i);
BOOL GetInterMolTypes(const CZepDoc& doc, int j, MolTypeRec*& first, MolTypeRec*& second);
BOOL GetInterMolTypes3(const CZepDoc& doc, int j, MolTypeRec*& first, MolTypeRec*& second, MolTypeRec*& third);
CString GetIntraLibName(const CZepDoc& doc, int i);
CString GetInterLibName(const CZepDoc& doc, int j);
CString GetIntraLibFolder(const CZepDoc& doc, int i);
CString GetInterLibFolder(const CZepDoc& doc, int j);
int GetPotKind(const CZepDoc& doc, int i);
double GetScalePercent1(const CZepDoc& doc, int i);
double GetScalePercent2(const CZepDoc& doc, int i);
int GetSwitchFlag(const CZepDoc& doc, int i);
void SetIntraSettings(CZepDoc& doc, int i, int kind, double percent1, double percent2, int switchFlag);
BOOL GetIntraAtomCount(const CZepDoc& doc, int i, int& count);
BOOL GetInterAtomCounts(const CZepDoc& doc, int j, int& first, int& second);
BOOL GetIntraAtomName(const CZepDoc& doc, int i, int atom, CString& name);
BOOL GetInterAtomName1(const CZepDoc& doc, int j, int atom, CString& name);
BOOL GetInterAtomName2(const CZepDoc& doc, int j, int atom, CString& name);
// Atom kinds of all molecule types before the given one.
int GetKindOffset(const CZepDoc& doc, const MolTypeRec* type);
// The first atom of the kind with that global (1-based) number.
const MolTypeAtom* GetKindAtom(const CZepDoc& doc, int kind);

// ---- assignment ----------------------------------------------------------
// Gives the entry at a table position its library (name in folder) and
// assigns it. "Don't Use" removes the entry's potentials. A name that is
// empty, longer than 20 characters (message 251) or not a library folder is
// refused: FALSE, and the entry keeps its library. unreadable, when given,
// receives the function files of the library that could not be read in
// full; those without a usable header are left out of the entry's list.
BOOL SetEntryLibrary(CZepDoc& doc, int position, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
BOOL SetIntraLibrary(CZepDoc& doc, int i, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
BOOL SetInterLibrary(CZepDoc& doc, int j, const char* name, const char* folder,
                     std::vector<CString>* unreadable = nullptr);
// Builds both assignment trees from every entry's library; the one who
// resets the document's table (or changes its system) runs it afterwards.
void AssignAllPotentials(CZepDoc& doc);
BOOL AssignIntraPotentials(CZepDoc& doc);
BOOL AssignInterPotentials(CZepDoc& doc);
BOOL BuildLibraryNodes(CZepDoc& doc, PotTableEntry* entry, BOOL intra);
BOOL AssignEntry(CZepDoc& doc, PotTableEntry* entry, BOOL intra);
BOOL IsLibraryFolder(const char* name, const char* folder);
// The bond of the molecule type between the term's atoms at two 1-based
// positions (either direction); null when they are not bonded.
const MolTypeBond* GetBondType(const MolTypeRec* type, const int* termAtoms, int a, int b);
// Picks a library for each selected entry (intramolecular or
// intermolecular numbers) from the priority rules and sets it. Returns the
// entries given a library, in selection order.
std::vector<int> ApplyPriorityRules(CZepDoc& doc, const std::vector<int>& entries, BOOL intra);

// ---- report and export ---------------------------------------------------
struct PotAssignStats {
    int found = 0;
    int missing = 0;
    CString firstMissingFunction;
    CString firstMissingAtoms;
};

// Counts the entry's found and missing terms into stats and, with a
// writer, writes the report lines. TRUE when at least one function applies
// and every term has values, or when there is nothing to report.
BOOL WriteAssignmentReport(const CZepDoc& doc, int entry, BOOL intra, FileStream* writer, PotAssignStats& stats);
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
int ExportAssignedLibraries(const CZepDoc& doc, const char* folder, std::vector<CString>* skipped = nullptr);
