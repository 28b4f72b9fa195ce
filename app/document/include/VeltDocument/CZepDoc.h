#pragma once
// The MD input document: one molecular system with every condition of one
// MD run, its stage schedules, the molecule-type records through which the
// engine sees the system, the potential table and assignment trees, and its
// big-endian .zep file.
#include "platform/Document.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "VeltDB/DbItem.h"
#include "VeltDB/EngineInput.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDB/MagicNo.h"
#include "VeltDocument/ZepRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolCrystal;
}
namespace velt::db {
class KesDbMolecule;
}

namespace velt::doc {

// Where the intermolecular cut-off comes from. The first word of option
// table 1, which the file stores whole and nothing else uses, keeps it, so
// that every reader of the file reads on as before; files written before
// hold 0 there, and their reader tells the origin from the value.
enum CutoffOrigin : int {
    kCutoffOriginUnknown = 0,
    kCutoffFollowsCell = 1, // the default: the potentials' reach, within half the cell's width
    kCutoffTyped = 2, // the user's value: it stays whatever the cell becomes
};
inline constexpr int kCutoffOriginWord = 0;

// The values a new document starts with; InitNewDocument restores them.
struct ZepDocSettings {
    // --- header ---
    int m_magic = velt::db::MagicNo::GetZepMagicNo4Bk();
    int m_freshStart = 1;
    CString m_zeputName = "Untitled";
    char m_previousName[257] = {};
    char m_date[9] = {};
    char m_comment1[31] = {};
    char m_comment2[81] = {};
    // --- run length, output and ensemble ---
    int m_totalSteps = 1000;
    int m_firstOutputStep = 10;
    int m_lastOutputStep = 1000;
    int m_outputInterval = 10;
    double m_timeStep = 0.1;
    int m_reservedWord = 0;
    int m_ensemble = 2; // 1 NVE, 2 NVT, 3 NPH, 4 NPT
    int m_tempControl = 0;
    int m_pressControl = 0;
    int m_cellScheduleOn = 0;
    double m_temperature = 298.0;
    double m_pressure = 1.0; // atm
    double m_cellStartValue = 20.0;
    // --- cell ---
    int m_cellVersion = 1;
    double m_alpha = 90.0, m_beta = 90.0, m_gamma = 90.0;
    double m_cellA = 20.0, m_cellB = 20.0, m_cellC = 20.0;
    int m_na = 1, m_nb = 1, m_nc = 1;
    double m_spValues[5] = {0.0, 0.0, 2.0, 1.0, 1.0};
    // --- condition values of the option pages ---
    int m_optionWord1 = 0;
    int m_otherValue3 = 5; // stored + 3
    double m_potValue1 = 0.01; // spacing of the potential tables
    int m_potValue4 = 27;
    double m_potValue5 = 1.0;
    double m_otherValue4 = 1.0;
    double m_otherValue5 = 1.0;
    double m_optionValue8 = 1.0;
    int m_potValue3 = 1;
    int m_otherValue6 = 0;
    double m_fieldTensor[3][3] = {};
    double m_optionValue9 = 1.0;
    double m_tolerance1 = 1e-10;
    int m_iterLimit1 = 100;
    double m_tolerance2 = 1e-28;
    int m_iterLimit2 = 100;
    int m_potSwitchA = 3;
    int m_optionWord2 = 1;
    int m_otherValue7 = 0;
    int m_potSwitchB = 0;
    int m_outputValue1 = 3;
    double m_optionValue10 = 3.6e20;
    double m_potValue2 = 40.0;
    double m_optionValue11 = 1e-5;
    // [0] range switch, [1] second range switch, [2] its step count, [3]
    int m_optionWords3to6[4] = {0, 0, 1000, 10};
    // range start and end
    double m_optionValues12to13[2] = {2.3, 3.0};
    int m_optionWords7to11[5] = {1, 1, 1, 1, 1};
    int m_outputValue2 = 0;
    int m_otherValue1 = 1;
    int m_otherValue2 = 1;
    int m_optionWords12to13[2] = {0, 0};
    int m_optionWord14 = 10;
    int m_optionWord15 = 0;
    int m_restoreSwitch = 1;
    int m_potentialSwitch = 0;
    int m_fileSwitch1 = 0;
    int m_constraintMethod = 1;
    int m_otherValue8 = 0;
    int m_runMode = 0; // 0 normal, 1 estimate, 2 check
    int m_otherValue9 = 0;
    int m_takeOver = 0;
    int m_optionWord18 = 0;
    int m_optionWord19 = 0;
    int m_cellScheduleKind = 0; // 0 off, 1 a, 2 b, 3 c
    double m_optionValue14 = 0.0;
    double m_fieldValues[17] = {1.5};
    int m_fileSwitch2 = 1; // -1 or 1
    int m_fileSwitch3 = 1;
    int m_optionTable1[110] = {kCutoffFollowsCell}; // [kCutoffOriginWord]
    double m_optionTable2[110] = {};
    // The system cell as a continuation finds it in the previous restart file.
    double m_explicitCell[3] = {};
};

// Every field of the document except its system: what a file read replaces
// as a whole (a read goes into a fresh document and is moved in on success).
struct ZepDocFields : ZepDocSettings {
    ZepDocFields() = default;
    ZepDocFields(ZepDocFields&&) noexcept = default;
    ZepDocFields& operator=(ZepDocFields&&) noexcept = default;
    // Deep copies; the species of the copied potential entries still refer
    // to the source's molecule types until CZepDoc::CopyContentsFrom
    // rebinds them.
    ZepDocFields(const ZepDocFields&) = default;
    ZepDocFields& operator=(const ZepDocFields&) = default;

    // --- stage schedules (their intervals are settings) ---
    StageList m_tempStages;
    StageList m_pressStages; // atm
    StageList m_cellStages;
    // --- cell ---
    int m_placementCount = 0;
    int m_molTypeCount = 0;
    int m_atomKindTotal = 0;
    ZepList<MolTypeRec> m_molTypes;
    int m_spSupplyCount = 0;
    ZepList<SpSupply> m_spSupplies;
    // --- potential table and assignment trees ---
    int m_threeBody = 0;
    int m_defaultEntryKind = 0;
    double m_interCutoff = 10.0;
    double m_intraCutoff = 1e10;
    double m_entryDefaultValue = 100.0;
    int m_headerWord = 1;
    double m_headerValue = 1.0;
    int m_entryCount = 0;
    int m_intraCount = 0;
    int m_interCount = 0;
    ZepList<PotTableEntry> m_potTable;
    int m_tree1Count = 0;
    ZepList<PotAssignLib> m_tree1;
    int m_tree2Count = 0;
    ZepList<PotAssignLib> m_tree2;
    // --- further values ---
    CString m_ffString1, m_ffString2; // the force-field pages' own
    int m_ffWord1 = 0, m_ffWord2 = 0;
    int m_oldCounts[2] = {};

    // The blocks of the .zep over these fields, each walked once for
    // reading and writing (ZepDocFile.cpp). A read goes into fresh fields
    // with m_magic set, in two parts: from the run header to the options,
    // after the magic and length words; then the potential part (the oldest
    // layout keeps it in a companion file).
    void ReadZepFirstPart(class ZepWalk& io, bool oldest);
    void ReadZepPotentialPart(ZepWalk& io, bool twoValues);
    void WalkRun(ZepWalk& io);
    void WalkCell(ZepWalk& io, int& version, int& typeCount);
    void WalkTypeHeads(ZepWalk& io);
    void WalkTypeRecords(ZepWalk& io);
    void WalkPlacements(ZepWalk& io, bool full);
    void WalkSupplies(ZepWalk& io);
    void WalkOptions(ZepWalk& io);
    void WalkEntries(ZepWalk& io, bool twoValues);
    void WalkTrees(ZepWalk& io);
    void WalkCharges(ZepWalk& io);
};

// The potential table, the assignment trees and their header values: the
// part of a document that an edit of its molecule kinds drops, kept aside so
// that an undo can put it back onto the same kinds.
struct ZepPotentialPart {
    std::string kinds; // CZepDoc::MolKinds() of the types it was made for
    int threeBody = 0;
    int defaultEntryKind = 0;
    double interCutoff = 10.0;
    double intraCutoff = 1e10;
    double entryDefaultValue = 100.0;
    int headerWord = 1;
    double headerValue = 1.0;
    int entryCount = 0;
    int intraCount = 0;
    int interCount = 0;
    ZepList<PotTableEntry> potTable; // species bound again when put back
    int tree1Count = 0;
    ZepList<PotAssignLib> tree1;
    int tree2Count = 0;
    ZepList<PotAssignLib> tree2;

    // Whether any entry has a potential library.
    bool HasAssignments() const
    {
        for (const PotTableEntry* e = potTable.head; e; e = e->next)
            if (e->libIndex >= 0)
                return true;
        return false;
    }
};

// What the document needs of the user interface; the main window installs
// these. Left empty, the document answers as if the user cancelled.
struct ZepDocUi {
    // A save-file dialog for an MD input; true with the chosen path.
    std::function<bool(CString& path)> chooseSavePath;
    // The continuation dialog: the proposed name in, the entered name and
    // the take-over box out; false when cancelled.
    std::function<bool(CString& name, BOOL& takeOver)> restartDialog;
    // Replaces the system by the last configuration of a trajectory; left
    // empty, the continuation uses CZepDoc::LoadLastSimFrame.
    std::function<BOOL(class CZepDoc& doc, const CString& simPath)> loadLastSimFrame;
    // The step chooser of a trajectory import: the stored-step count and the
    // times of the first and last stored step (ps) in; the chosen step
    // (1 .. count) out, 0 when the chooser was closed without OK.
    std::function<int(int count, float firstTime, float lastTime)> chooseSimStep;
};

// The library name of a potential table entry that has no potential.
inline constexpr const char* kDontUse = "Don't Use";

// Messages of the check of the entries' constraint kinds before a run.
inline constexpr UINT kMsgPotKindMix = 229; // kind 3 together with kinds 1 or 2
inline constexpr UINT kMsgPotKindItem = 235; // constraint kinds refused by the run settings

class CZepDoc : public CDocument, public ZepDocFields {
public:
    using TsArray = velt::db::DbItem::TimeSeriesArray;

    CZepDoc();
    ~CZepDoc() override;

    static ZepDocUi& Ui();

    // Makes this document an independent copy of other: fields, system,
    // path, title and modified flag.
    void CopyContentsFrom(const CZepDoc& other);
    // Puts fresh's contents (a file read, an import) in this document's
    // place, under path (none: untitled) with the modified flag given, and
    // has the views show them: all of it, or nothing. When the views cannot
    // be built (memory runs out), this document, its title and its views
    // stay as they were, fresh is left empty, and the failure goes on to the
    // caller.
    void TakeInWhole(CZepDoc& fresh, const CString& path, BOOL modified);
    // Takes other's system, molecule types, potentials and conditions (an
    // earlier state of this document) and marks it modified; the path, the
    // title and the input's name, previous run and fresh start stay this
    // document's.
    void RestoreContentsFrom(const CZepDoc& other);
    // The fields of other (molecule types, potentials, conditions: what
    // its file holds), without its system, path, title or modified flag.
    void CopyFieldsFrom(const CZepDoc& other);
    // RestoreContentsFrom a document that holds only its fields: the
    // system is made again from the molecule types, as after a read.
    void RestoreFieldsFrom(const CZepDoc& other);

    velt::db::KesDbZep& GetSystem() { return m_system; }
    const velt::db::KesDbZep& GetSystem() const { return m_system; }

    // --- framework ---
    BOOL IsModified() override { return CDocument::IsModified(); }
    // A change of the flag reaches the views as a title change: the window
    // title shows whether there is unsaved work. Every marking as modified
    // counts as a change and is told to the change listener.
    void SetModifiedFlag(BOOL modified = TRUE) override;
    // How often the document was marked modified: the changes it has seen.
    std::uint64_t ChangeCount() const { return m_changeCount; }
    // What the document read from its file, or last wrote there.
    const platform::FileIdentity& GetFileIdentity() const { return m_fileIdentity; }
    // Called at each marking as modified (the history of the user's
    // changes takes them in once the change is whole).
    void SetChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const char* path) override;
    BOOL OnSaveDocument(const char* path) override;
    BOOL SaveModified() override;
    void Serialize(CArchive& ar) override;
    // The unsaved work as an MD input beside the document ({name}_recovered.zep,
    // then _recovered2 ... for a name taken, even one taken meanwhile), in
    // the private inputs folder for a document never saved; where a folder
    // takes no file (full, read-only, gone), the private inputs folder,
    // then the temporary folder.
    BOOL WriteRecoveryCopy(CString& copyPath, CString& cause) override;
    // Reads a recovery copy back as the document it was kept for: its path
    // and name again (none for a document never saved), with the changes
    // unsaved, and holds the copy, on program's record, until they are saved
    // or given up. FALSE, after a box, when the copy cannot be read; this
    // document then stays as it was.
    BOOL OpenRecoveryCopy(const CString& copyPath, const CString& originalPath, const std::string& program);

    // --- names and places ---
    CString GetZeputName() const { return m_zeputName; }
    CString GetPreviousName() const { return CString(m_previousName); }
    CString GetZeputFolder() const;
    BOOL HasNoPath() const { return GetPathName().IsEmpty(); }
    BOOL IsOldFormat() const;

    // --- life cycle ---
    void InitNewDocument();
    void ClearTempStages() { m_tempStages.Clear(); }
    void ClearPressStages() { m_pressStages.Clear(); }
    void ClearCellStages() { m_cellStages.Clear(); }
    void ClearSpList();

    // --- run, ensemble and base values ---
    void SetTotalSteps(int n);
    void SetFirstOutputStep(int n);
    void SetLastOutputStep(int n);
    void SetOutputInterval(int n);
    void SetTimeStep(double dt);
    void SetEnsemble(int choice); // stores choice + 1
    void SetTemperature(double t);
    void SetPressure(double atm);
    int GetTotalSteps() const { return m_totalSteps; }
    int GetEnsemble() const { return m_ensemble - 1; }

    void SetTempControlOff();
    void SetTempControlOn();
    void SetPressControlOff();
    void SetPressControlOn();
    void SetCellScheduleKind(int kind);

    // --- stage lists ---
    void SetTempStages(int n, const int steps[], const double values[]);
    void SetPressStages(int n, const int steps[], const double values[]);
    void SetCellStages(int n, const int steps[], const double values[]);
    int GetTempStages(int max, int steps[], double values[]) const;
    int GetPressStages(int max, int steps[], double values[]) const;
    int GetCellStages(int max, int steps[], double values[]) const;
    void SetTempStageArray(const TsArray& a);
    void SetPressStageArray(const TsArray& a);
    void SetCellStageArray(const TsArray& a);
    void GetTempStageArray(TsArray& a) const;
    void GetPressStageArray(TsArray& a) const;
    void GetCellStageArray(TsArray& a) const;
    void SetTempTwoStage(int steps1, double value1, int steps2, double value2, int total);
    void SetPressTwoStage(int steps1, double value1, int steps2, double value2, int total);
    void GetTempTwoStage(int& steps1, double& value1, int& steps2, double& value2) const;
    void GetPressTwoStage(int& steps1, double& value1, int& steps2, double& value2) const;
    void CollapseTempStages();
    void CollapsePressStages();
    void CollapseCellStages();
    // The rest of the planned run from `step` on (the step a stopped run's
    // restart file holds): the step counts less that step, each schedule
    // starting at its value there with the stages still ahead.
    void ResumeAtStep(int step);

    // --- cell ---
    void SetCellLengths(double a, double b, double c);
    void SetCellAngles(double alpha, double beta, double gamma);
    void SetCellRepeat(int na, int nb, int nc);
    void GetSystemCell(double& a, double& b, double& c, double& alpha, double& beta, double& gamma) const;
    int GetSystemHmatrix(double H[3][3]) const;
    void UpdateExplicitCell() { UpdateExplicitCell(GetZeputFolder()); }
    BOOL ReadRestartCell() { return ReadRestartCell(GetZeputFolder()); }
    // The same with the restart file looked for in folder.
    void UpdateExplicitCell(const CString& folder);
    BOOL ReadRestartCell(const CString& folder);

    // --- option-page groups ---
    void SetPotentialOptions(double v1, int switchA, double v2, int v3, int switchB, int v4, double v5);
    void GetPotentialOptions(double& v1, int& switchA, double& v2, int& v3, int& switchB, int& v4, double& v5) const;
    void SetPotentialSwitch(int s);
    int GetPotentialSwitch() const { return m_potentialSwitch; }
    void SetConstraintOptions(double tol1, double tol2, int iter1, int iter2);
    void GetConstraintOptions(double& tol1, double& tol2, int& iter1, int& iter2) const;
    void SetConstraintMode(int choice);
    int GetConstraintMode() const { return m_constraintMethod == 0 ? 1 : 0; }
    void SetOtherOptions(int o1, int o2, int o3, double o4, double o5, int o6, int o7, BOOL o8, BOOL o9, double field0);
    void GetOtherOptions(int& o1, int& o2, int& o3, double& o4, double& o5, int& o6, int& o7, BOOL& o8, BOOL& o9,
                         double& field0) const;
    void SetExternalFields(const double tensor[3][3], const double values[13]);
    void GetExternalFields(double tensor[3][3], double values[13]) const;
    BOOL SetFileOptions(BOOL s1, BOOL s2, BOOL s3);
    void GetFileOptions(BOOL& s1, BOOL& s2, BOOL& s3) const;

    // --- condition items ---
    BOOL ExchangeItem(int id, int* iv, double* dv, TsArray* ts, BOOL get);
    // FALSE, and nothing changed, for a value the condition dialogs would
    // not take (ConditionRules.h).
    BOOL SetItem(const velt::db::DbItem& item);
    BOOL GetItem(velt::db::DbItem& item);

    // --- molecule types ---
    MolTypeRec* GetMolType(int index) const { return m_molTypes.At(index); }
    static MolTypeAtom* GetAtomOf(const MolTypeRec* rec, int index);
    MolTypeAtom* GetMolTypeAtom(int type, int atom) const { return GetAtomOf(GetMolType(type), atom); }
    void ClearMolTypes();
    BOOL AddMolType(const char* name, int molecules, int atoms, int bonds, int atomKinds, int templates, int pos = -1);
    BOOL AddMolTypeAtom(int kind, const char* name, double mass, double charge, double x, double y, double z, int type,
                        int pos = -1);
    BOOL AddMolTypeBond(int a, int b, const char* bondType, int type, int pos = -1);
    BOOL AddZmatEntry(const char* name, double length, int ref1, double angle, int ref2, double torsion, int ref3,
                      int type, int pos = -1);
    BOOL AddAtomPlacement(const char* name, double x, double y, double z, int flag, double v1x, double v1y, double v1z,
                          double v2x, double v2y, double v2z, int type, int pos = -1);
    void UpdateZmatrix(MolTypeRec* rec);
    int CountBondedTypes() const;

    // --- system and rebuild ---
    int SetSystemFromCrystal(const velt::db::KesDbMolCrystal& crystal);
    int SetSystemFromChain(const velt::db::KesDbMolCrystal& crystal);
    // With resetPotentials the potential table starts anew, unless the
    // rebuilt types have the kinds of the old ones (MolKinds): an edit that
    // keeps the kinds keeps their potentials.
    void RebuildMolTypes(BOOL resetPotentials);
    void RebuildSystemFromMolTypes();
    static void MoleculeFromMolType(const MolTypeRec* rec, velt::db::KesDbMolecule* mol);
    BOOL AddSpSupply(double value, int kind, int count, double r1, double r2, double r3, int pos = -1);
    BOOL InsertSpSupply(SpSupply* rec, int pos);
    static void ClearPlacementFlagOne(AtomPlacement* p);
    static void ClearPlacementVectors(AtomPlacement* p);
    // The imports read the whole file first. Without renew they fill this
    // new, empty document and a file that cannot be read leaves it empty;
    // with renew the file goes into a new document of its own, which takes
    // this one's place whole (TakeInWhole), untitled, only once it was read
    // and shown, so a file that cannot be read or shown leaves the document
    // as it was. A failure shows an error naming the file and answers FALSE.
    BOOL ImportMoldb(CString path, BOOL renew = FALSE);
    BOOL ImportMcrdb(CString path, BOOL renew = FALSE);
    // Builds the molecule types and placements from one stored step of a
    // trajectory (the user picks it).
    BOOL ImportSimFrame(CString simPath, BOOL renew = FALSE);
    // Moves the atoms of the existing molecule types to the last stored step
    // of a trajectory of this system. FALSE, with nothing changed, when the
    // file cannot be read, holds no whole step, is incomplete while
    // allowIncomplete is FALSE, is an Sp trajectory or does not match the
    // molecule types (atom count, names, molecules, atoms and bonds).
    BOOL LoadLastSimFrame(CString simPath, BOOL allowIncomplete);

    // --- potential table (the document's side of the force fields) ---
    static PotAssignLib* FreeAssignTree(PotAssignLib* first);
    void RemoveAssignTerms(const PotTableEntry* entry, BOOL first);
    void ClearPotentialTable();
    // Fresh entries for the molecule types, each reading "Don't Use" with its
    // switch on, and empty assignment trees. The force-field part fills the
    // trees: whoever resets the table (directly or by changing the system)
    // runs its assignment afterwards.
    int ResetPotentialTable();
    // The intermolecular cut-off that follows the cell: the reach of the
    // potentials (velt::db::kPotentialReach) within half the smallest width of the
    // system cell; with supply molecules (the engine leaves the cell open
    // along c) within half its smallest width across a and b. FALSE without
    // a cell matrix.
    BOOL DefaultInterCutoff(BOOL supply, double& cutoff) const;
    void BindPairSpecies(int index, PotTableEntry* entry) const;
    void BindTripletSpecies(int index, PotTableEntry* entry) const;
    void BindAllPotSpecies();
    // The user's cut-off: stored, copied into every intermolecular entry,
    // and kept from then on whatever the cell becomes.
    void SetInterCutoff(double cutoff);
    bool InterCutoffTyped() const { return m_optionTable1[kCutoffOriginWord] == kCutoffTyped; }
    // Unless the user typed the cut-off, it becomes the default for the cell
    // as it is now (with its intermolecular entries). Every change of the
    // cell or of the supply molecules runs it; it marks nothing modified.
    void FollowCellWithCutoff();
    BOOL HasNoPotentials() const;
    // What the potential table and the assignment trees refer to in the
    // molecule types, as text: each type's name, whether it is a supply
    // template, its atom kinds, and the atoms and bonds of a bonded type's
    // molecule. Two tables of equal texts fit the same entries and terms;
    // the molecule counts and positions do not enter.
    std::string MolKinds() const;
    // The potential part that the last rebuild of the types (RebuildMolTypes,
    // SetSystemFromCrystal, SetSystemFromChain) replaced by a new table
    // because the kinds changed; null when it replaced none. Each rebuild
    // forgets what the one before dropped.
    std::unique_ptr<ZepPotentialPart> TakeDroppedPotentials() { return std::move(m_droppedPotentials); }
    // Puts a part back when it was made for the kinds the types have now;
    // FALSE, and nothing changed, when not.
    BOOL SetPotentialPart(const ZepPotentialPart& part);
    // The check before a run: FALSE after message kMsgPotKindMix or
    // kMsgPotKindItem when the constraint kinds of the intramolecular entries
    // conflict. kind3, when given, receives whether an entry of kind 3 exists
    // (it is left alone when the check fails). Kind 3 exists only before the
    // first save: the file reader turns a stored 3 into 2.
    BOOL CheckPotentialKinds(BOOL* kind3 = nullptr);

    // --- file ---
    // The .zep image of the document as the writer would save it to path
    // (the writer's normalisations are applied to the document).
    std::string WriteZepBytes(const CString& path);
    // Reads a .zep image into this cleared document as if from path (an
    // oldest-layout file finds its companion beside path). FALSE with the
    // reason in error for an image that is no .zep or cannot be read whole.
    BOOL ReadZepBytes(const std::string& bytes, const CString& path, CString& error)
    {
        return LoadZep(bytes, path, error) == LoadResult::ok;
    }

    // --- run output files, saving and continuation ---
    static BOOL RunFileExists(CString folder, CString name, CString tail);
    static BOOL HasRunOutput(CString folder, CString name);
    BOOL HasRunOutput() const { return HasRunOutput(GetZeputFolder(), GetZeputName()); }
    static void RemoveRunFile(CString folder, CString name, CString tail);
    static void RemoveRunOutput(CString folder, CString name);
    void RemoveRunOutput() const { RemoveRunOutput(GetZeputFolder(), GetZeputName()); }
    int SaveAsInput(CString path, CString name);
    int SaveAsWithDialog();
    // The plain save of an input that has a path: after the condition
    // check it is written where it is, and the outputs of its last run
    // stay beside it (a run asks before it replaces them). 1 saved, 3
    // refused.
    int SaveInPlace();
    // The folder Save As proposes for an input in inputFolder: that folder,
    // unless it lies in programFolder (a shipped example), which a user may
    // not be able to write, or cannot be written at all; then dataFolder.
    static CString SaveAsFolder(const CString& inputFolder, const CString& programFolder, const CString& dataFolder);
    // The one for this input, with the program's and the user's Data
    // folders; the Data folder for an input never saved, and its own for a
    // continuation, which reads its previous run's files beside it.
    CString ProposedSaveFolder() const;
    // Whether Save writes the input where it is: not a fresh input in the
    // program's own folders, for which Save asks where as Save As does.
    BOOL SavesInPlace() const;
    int PrepareRestart(CString path, CString name);
    static CString ProposeRestartName(const CString& name, BOOL continuation);
    // The first of ProposeRestartName's proposal and the names after it
    // (the next number) that no input and no run output in folder takes.
    static CString ProposeFreeRestartName(const CString& name, BOOL continuation, const CString& folder);
    // The continuation suffix of new input names ("_rst"); the application
    // object hands over its own value at start-up.
    static CString GetRestartSuffix();
    static void SetRestartSuffix(const CString& suffix);
    BOOL CheckConditions();
    // The previous-run name of the .zep at path, read in its magic's title
    // length and cut at the first zero: 0, 1 when the file cannot be
    // opened, 2 when its header is cut short.
    static int ReadPreviousRunName(const CString& path, CString& name);
    // A previous-run name that can only name a file beside its input: no
    // folder separator, not "." or "..", no control character.
    static BOOL IsPlainRunName(const CString& name);
    // The text the engine writes into the status file when a run ended
    // normally (one constant with the engine).
    static const char* NormalEndMarker();
    // Whether {folder}/{name}.sts holds that text: only such a run's
    // trajectory is merged and shown.
    static BOOL RunEndedNormally(const CString& folder, const CString& name);
    // The step of the restart file of a run that stored steps and then
    // stopped without a normal end (an error, a kill, a full disk); -1 when
    // the run did not stop so or left no readable restart file.
    static int StoppedRunRestartStep(const CString& folder, const CString& name, CString* why = nullptr);

    // --- trajectory size ---
    // Bytes of the trajectory a run of this document writes.
    std::int64_t EstimateSimSize() const;
    // That, and the size of the previous run's trajectory for a
    // continuation (0 when there is none).
    void GetSimSizes(std::int64_t& expected, std::int64_t& existing) const;
    // The size of a continuation's trajectory once the previous run's is
    // joined to it (the previous header and steps, then this run's steps);
    // 0 when nothing is joined: a fresh start, the join switched off
    // (item 7201), or no previous trajectory.
    std::int64_t JoinedSimSize() const;

    // An MD input document holds at most the atoms one run can hold (100
    // million, 80 bytes of placement each) with their molecule types.
    static constexpr platform::ReadLimit kFileLimit {std::uint64_t(16) << 30, "an MD input document"};
    // An MD input document's head: its magic, then the length word that
    // gives the bytes of the whole file (of each block, in the oldest
    // layout). Refuses a head of any other kind with kNotZepCause.
    static platform::HeadVerdict JudgeHead(const platform::FileHead& head);
    static constexpr const char* kNotZepCause = "it is not an MD input document";

    // Message ids of failures that have no id of their own elsewhere.
    static constexpr UINT kMsgReadError = 207;
    static constexpr UINT kMsgSaveError = 208;
    static constexpr UINT kMsgImportError = 209;

private:
    // structureFailed: a structure file that could not be read whole.
    enum class LoadResult { ok, notZep, failed, structureFailed };
    LoadResult LoadFile(const CString& path, CString& error);
    LoadResult LoadZep(const std::string& bytes, const CString& path, CString& error);
    // FALSE with the file and the line where the text stopped fitting in
    // where; the system then holds what was read up to there.
    BOOL LoadBdl(const CString& path, CString& where, platform::FileIdentity* identity = nullptr);
    void CarryOverUnreadValues(const CZepDoc& from);
    void SetStages(StageList& list, int n, const int steps[], const double values[]);
    void SetStageArray(StageList& list, const TsArray& a);
    static void GetStageArray(const StageList& list, TsArray& a);
    static int GetStages(const StageList& list, int max, int steps[], double values[]);
    void SetTwoStage(StageList& list, int steps1, double value1, int steps2, double value2, int total);
    void GetTwoStage(const StageList& list, int control, double base, int& steps1, double& value1, int& steps2,
                     double& value2) const;
    BOOL Import(const CString& path, bool crystalFile, BOOL renew);
    // The import into a new document that then takes this one's place.
    BOOL ImportRenewing(const std::function<BOOL(CZepDoc& work)>& import);
    // The potential step of a rebuild of the types, whose kinds were
    // kindsBefore: a new table when the kinds changed, else the entries
    // bound to the new types.
    void KeepOrResetPotentials(const std::string& kindsBefore);
    // Binds the intermolecular entries from first on, in table order.
    void BindInterEntries(PotTableEntry* first);
    // The intermolecular entries of n molecule types: one per type, then one
    // per pair i < j (or triple i < j < k).
    static int InterEntryCount(int n, bool threeBody);
    void ReportSaveLoadException(const char* path, const char* what, BOOL saving) override;
    // TRUE when target is this document's own file, another window or
    // program has put other content there since it was read or saved here,
    // and the user does not want it replaced (asked once per such content).
    BOOL KeepsOthersChanges(const CString& target);
    // CopyFieldsFrom, keeping this input's name, previous run and run kind.
    void TakeFieldsKeepingIdentity(const CZepDoc& other);

    velt::db::KesDbZep m_system;
    std::unique_ptr<ZepPotentialPart> m_droppedPotentials;
    std::uint64_t m_changeCount = 0;
    std::function<void()> m_changeListener;
    // What was read from the file, or last written there: a save asks
    // before it replaces other content put there since.
    platform::FileIdentity m_fileIdentity;
    // While TakeInWhole has the views build a new input: the contents it
    // replaces, which come back when that fails.
    struct TakingIn {
        ZepDocFields* fields;
        CZepDoc* fresh; // holds the replaced system
    };
    TakingIn* m_takingIn = nullptr;
    // Exchanges the contents shown with those waiting.
    void SwapContents(TakingIn& waiting) noexcept;
};

} // namespace velt::doc

#pragma GCC visibility pop
