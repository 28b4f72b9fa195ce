// Opening and saving the document, the output files of its runs, the
// preparation of a continuation run, and the condition check before a save.
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/SpeciesTuples.h"

#include "platform/File.h"
#include "VeltDB/StructureFiles.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/RestartFile.h"
#include "VeltDocument/ZepText.h"
#include "ZepMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <utility>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace {

CString RunFileTitleOf(const CString& path)
{
    int slash = path.ReverseFind('/');
    return path.Mid(slash + 1);
}

CString FolderOf(const CString& path)
{
    int slash = path.ReverseFind('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? CString("/") : path.Left(slash);
}

bool EndsWithNoCase(const CString& s, const CString& tail)
{
    return s.GetLength() >= tail.GetLength() && s.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

bool IsBdlPath(const CString& path)
{
    return EndsWithNoCase(path, KesEnv::GetTail(KesEnv::TAIL_BDL));
}

// The fifteen files a run of an input leaves beside it, in removal order.
std::vector<CString> RunOutputTails()
{
    std::vector<CString> tails;
    const int kinds[] = {KesEnv::TAIL_RST,   KesEnv::TAIL_ERR, KesEnv::TAIL_LST, KesEnv::TAIL_KES,
                         KesEnv::TAIL_SIM,   KesEnv::TAIL_SPL, KesEnv::TAIL_STS, KesEnv::TAIL_TPOT,
                         KesEnv::TAIL_TRUNC, KesEnv::TAIL_WRN, KesEnv::TAIL_FRC, KesEnv::TAIL_TMP};
    for (int k : kinds)
        tails.push_back(KesEnv::GetTail(k));
    tails.push_back(".msg");
    tails.push_back(".hfx");
    tails.push_back(".chg");
    return tails;
}

CString RunFilePath(const CString& folder, const CString& name, const CString& tail)
{
    CString path;
    path.Format("%s/%s%s", folder.GetString(), name.GetString(), tail.GetString());
    return CString(platform::ToNativePath(path.str()));
}

bool IsPressureEnsembleForRun(int ensemble)
{
    return ensemble == 3 || ensemble == 4;
}

// The integer part, and one more when the fraction is a half or more.
double RoundHalfUp(double x)
{
    double ip = std::trunc(x);
    return ip + (x - ip >= 0.5 ? 1.0 : 0.0);
}

} // namespace

// ------------------------------------------------------------------- copies

void CZepDoc::CopyContentsFrom(const CZepDoc& other)
{
    if (this == &other)
        return;
    CopyFieldsFrom(other);
    m_system = other.m_system;
    m_fileIdentity = other.m_fileIdentity;
    // A new name (a continuation's) reaches the window title and the
    // recent files as any renaming does.
    const bool renamed = m_strPathName != other.m_strPathName || m_strTitle != other.m_strTitle;
    m_strPathName = other.m_strPathName;
    if (renamed)
        SetTitle(other.m_strTitle);
    SetModifiedFlag(other.m_bModified);
}

void CZepDoc::CopyFieldsFrom(const CZepDoc& other)
{
    if (this == &other)
        return;
    static_cast<ZepDocFields&>(*this) = static_cast<const ZepDocFields&>(other);
    auto rebind = [&](MolTypeRec* species) -> MolTypeRec* {
        if (!species)
            return nullptr;
        int i = 0;
        for (MolTypeRec* r = other.m_molTypes.head; r; r = r->next, ++i)
            if (r == species)
                return GetMolType(i);
        return nullptr;
    };
    for (PotTableEntry* e = m_potTable.head; e; e = e->next) {
        e->species1 = rebind(e->species1);
        e->species2 = rebind(e->species2);
        e->species3 = rebind(e->species3);
    }
}

void CZepDoc::TakeFieldsKeepingIdentity(const CZepDoc& other)
{
    const CString name = m_zeputName;
    char previous[sizeof m_previousName];
    std::memcpy(previous, m_previousName, sizeof previous);
    const int freshStart = m_freshStart;
    CopyFieldsFrom(other);
    m_zeputName = name;
    std::memcpy(m_previousName, previous, sizeof previous);
    m_freshStart = freshStart;
}

void CZepDoc::RestoreFieldsFrom(const CZepDoc& other)
{
    if (this == &other)
        return;
    TakeFieldsKeepingIdentity(other);
    RebuildSystemFromMolTypes();
    SetModifiedFlag(TRUE);
}

void CZepDoc::RestoreContentsFrom(const CZepDoc& other)
{
    if (this == &other)
        return;
    TakeFieldsKeepingIdentity(other);
    m_system = other.m_system;
    SetModifiedFlag(TRUE);
}

// ------------------------------------------------------------ open and save

void CZepDoc::CarryOverUnreadValues(const CZepDoc& from)
{
    // The file does not hold these; the document keeps what it had.
    m_optionValue9 = from.m_optionValue9;
    m_optionValue11 = from.m_optionValue11;
    m_optionValue14 = from.m_optionValue14;
    m_optionWord15 = from.m_optionWord15;
    m_restoreSwitch = from.m_restoreSwitch;
    m_fieldValues[0] = from.m_fieldValues[0];
    m_threeBody = from.m_threeBody;
    m_intraCutoff = from.m_intraCutoff;
    m_entryDefaultValue = from.m_entryDefaultValue;
    m_headerValue = from.m_headerValue;
    m_ffString1 = from.m_ffString1;
    m_ffString2 = from.m_ffString2;
    m_ffWord1 = from.m_ffWord1;
    m_ffWord2 = from.m_ffWord2;
    // Session values of the file options.
    m_fileSwitch2 = from.m_fileSwitch2;
    m_fileSwitch3 = from.m_fileSwitch3;
}

CZepDoc::LoadResult CZepDoc::LoadFile(const CString& path, CString& error)
{
    const std::string native = platform::ToNativePath(path.str());
    if (IsBdlPath(path)) {
        if (const std::string problem = platform::FileProblem(native); !problem.empty()) {
            error.Format("%s: %s", RunFileTitleOf(path).GetString(), problem.c_str());
            return LoadResult::failed;
        }
        if (!LoadBdl(path, error, &m_fileIdentity))
            return LoadResult::structureFailed;
        return LoadResult::ok;
    }
    std::string bytes;
    platform::FileIdentity identity;
    if (CFileException e; !platform::ReadFileByHead(native, bytes, JudgeHead, kFileLimit, &e, &identity)) {
        error = RunFileTitleOf(path);
        if (e.m_strDetail == kNotZepCause)
            return LoadResult::notZep;
        error.AppendFormat(": %s", e.DescribeCause().GetString());
        return LoadResult::failed;
    }
    const LoadResult result = LoadZep(bytes, path, error);
    if (result == LoadResult::ok)
        m_fileIdentity = identity;
    return result;
}

BOOL CZepDoc::LoadBdl(const CString& path, CString& where, platform::FileIdentity* identity)
{
    InitNewDocument();
    BOOL whole = TRUE;
    CFileException error;
    // Read whole first: the identity is of the very bytes the structure is
    // read from.
    std::string bytes;
    if (platform::ReadFileByHead(platform::ToNativePath(path.str()), bytes, velt::db::JudgeStructureHead,
                                 velt::db::kStructureFileLimit, &error, identity)) {
        std::stringstream text(std::move(bytes));
        FileStream fs(&text, 512);
        try {
            m_system.ReadBdl(fs);
        } catch (const FsException&) {
            where.Format("%s, line %d", path.GetString(), fs.GetLineNumber());
            whole = FALSE;
        }
    } else {
        where.Format("%s: %s", path.GetString(), error.DescribeCause().GetString());
        whole = FALSE;
    }
    RebuildMolTypes(TRUE);
    m_zeputName = StripSuffixNoCase(RunFileTitleOf(path), KesEnv::GetTail(KesEnv::TAIL_BDL));
    return whole;
}

BOOL CZepDoc::OnOpenDocument(const char* path)
{
    // The file is read into a document of its own and taken over only when
    // the whole of it was read: a failed open leaves this one as it was.
    CZepDoc fresh;
    fresh.CarryOverUnreadValues(*this);
    fresh.m_strPathName = path;
    CString error;
    switch (fresh.LoadFile(path, error)) {
    case LoadResult::notZep: ShowZepMessage(ZepMsg::kNotZep, MB_OK | MB_ICONEXCLAMATION, error); return FALSE;
    case LoadResult::failed: ShowZepMessage(kMsgReadError, MB_OK | MB_ICONEXCLAMATION, error); return FALSE;
    case LoadResult::structureFailed:
        // Half a system is no document to work on: this one stays.
        ShowZepMessage(ZepMsg::kStructureNotRead, MB_OK | MB_ICONEXCLAMATION, error);
        return FALSE;
    case LoadResult::ok: break;
    }
    TakeInWhole(fresh, path, FALSE);
    return TRUE;
}

void CZepDoc::TakeInWhole(CZepDoc& fresh, const CString& path, BOOL modified)
{
    // The old contents are moved aside, not copied: a large input is not
    // held three times, and putting it back cannot fail.
    ZepDocFields before(std::move(static_cast<ZepDocFields&>(*this)));
    static_cast<ZepDocFields&>(*this) = std::move(static_cast<ZepDocFields&>(fresh));
    m_system.Swap(fresh.m_system);
    std::swap(m_fileIdentity, fresh.m_fileIdentity);
    // The path and the title follow only once the views show the new input;
    // until then a recovery copy keeps the work that waits to come back.
    TakingIn waiting {&before, &fresh};
    m_takingIn = &waiting;
    try {
        UpdateAllViews(nullptr);
        m_takingIn = nullptr;
    } catch (...) {
        m_takingIn = nullptr;
        static_cast<ZepDocFields&>(*this) = std::move(before);
        m_system.Swap(fresh.m_system);
        std::swap(m_fileIdentity, fresh.m_fileIdentity);
        fresh.DeleteContents();
        fresh.m_system.ClearMol();
        fresh.m_system.m_spSupply.ClearMol();
        // The new input's memory is free again: the views show the old one.
        try {
            UpdateAllViews(nullptr);
        } catch (...) {
        }
        throw;
    }
    fresh.m_system.ClearMol();
    fresh.m_system.m_spSupply.ClearMol();
    // The work a recovery copy kept was saved or given up before.
    DropRecoveryCopy();
    if (path.IsEmpty()) {
        m_strPathName.Empty();
        SetTitle("Untitled");
    } else {
        SetPathName(path);
    }
    SetModifiedFlag(modified);
}

namespace {

// Replaces the file at path with bytes through the one atomic-save path;
// false with the cause when the file may not or could not be replaced.
bool ReplaceFile(const CString& path, const std::string& bytes, CString& cause, platform::FileIdentity& written)
{
    platform::SafeFileWriter writer(path.str());
    CFileException error;
    if (!writer.Open(&error)) {
        cause = error.DescribeCause();
        return false;
    }
    try {
        writer.File().Write(bytes.data(), static_cast<UINT>(bytes.size()));
        writer.Commit();
    } catch (const CFileException& e) {
        cause = e.DescribeCause();
        return false;
    }
    written = writer.Written(bytes);
    return true;
}

} // namespace

BOOL CZepDoc::KeepsOthersChanges(const CString& target)
{
    // Another window or program put other content into this document's own
    // file since it was read or saved here: replacing it loses theirs.
    const std::string native = platform::ToNativePath(target.str());
    if (!m_fileIdentity.IsOf(native) || !m_fileIdentity.ContentChanged())
        return FALSE;
    if (ShowZepMessage(ZepMsg::kFileChangedElsewhere, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, target) != IDYES)
        return TRUE;
    // Agreed for what is there now: the save that follows asks no more.
    m_fileIdentity = platform::FileIdentity::OfFile(native);
    return FALSE;
}

BOOL CZepDoc::OnSaveDocument(const char* path)
{
    const CString target(path);
    const CString title = RunFileTitleOf(target);
    CString cause;
    if (IsBdlPath(target)) {
        std::stringstream text;
        bool formatted = true;
        try {
            FileStream fs(&text, 512);
            m_system.WriteBdl(fs, 2);
        } catch (const FsException&) {
            formatted = false;
            cause = "the structure does not fit the text form";
        }
        if (formatted && KeepsOthersChanges(target))
            return FALSE;
        platform::FileIdentity written;
        const bool ok = formatted && ReplaceFile(target, text.str(), cause, written);
        m_zeputName = StripSuffixNoCase(title, KesEnv::GetTail(KesEnv::TAIL_BDL));
        if (!ok) {
            ReportSaveLoadException(path, cause, TRUE);
            return FALSE;
        }
        m_fileIdentity = written;
        SetModifiedFlag(FALSE);
        return TRUE;
    }

    // The writer records a continuation's previous run under the new name
    // and rounds its steps; a save that fails takes that back, or the next
    // save would record this input as the run it continues.
    char previousName[sizeof m_previousName];
    std::memcpy(previousName, m_previousName, sizeof previousName);
    const int steps[] = {m_totalSteps, m_firstOutputStep, m_lastOutputStep};
    std::string bytes;
    bool formatted = true;
    try {
        bytes = WriteZepBytes(target);
    } catch (const CFileException& e) {
        cause = e.DescribeCause();
        formatted = false;
    }
    // Nothing replaces the user's file that its own reader would refuse.
    if (formatted) {
        CZepDoc probe;
        CString why;
        const platform::HeadVerdict head = JudgeHead(platform::FileHead(bytes, title.str()));
        if (!head.refusal.empty() || head.bytes != bytes.size())
            why = head.refusal.empty() ? "its head does not give its length" : head.refusal.c_str();
        if (!why.IsEmpty() || !probe.ReadZepBytes(bytes, target, why)) {
            cause = "the document holds values its file cannot take back: " + why +
                    "; the file on disk was left as it was";
            formatted = false;
        }
    }
    const bool declined = formatted && KeepsOthersChanges(target);
    platform::FileIdentity written;
    if (!declined && formatted && ReplaceFile(target, bytes, cause, written)) {
        m_zeputName = StripSuffixNoCase(title, KesEnv::GetTail(KesEnv::TAIL_ZEP));
        m_fileIdentity = written;
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    std::memcpy(m_previousName, previousName, sizeof previousName);
    m_totalSteps = steps[0], m_firstOutputStep = steps[1], m_lastOutputStep = steps[2];
    if (!declined)
        ReportSaveLoadException(path, cause.IsEmpty() ? "write error" : cause.GetString(), TRUE);
    return FALSE;
}

void CZepDoc::ReportSaveLoadException(const char* path, const char* what, BOOL saving)
{
    CString text;
    text.Format("%s (%s)", path ? path : "", what ? what : "");
    ShowZepMessage(saving ? kMsgSaveError : kMsgReadError, MB_OK | MB_ICONEXCLAMATION, text);
}

void CZepDoc::Serialize(CArchive& ar)
{
    CFile* file = ar.GetFile();
    const CString path = file->GetFilePath();
    if (ar.IsStoring()) {
        if (IsBdlPath(path)) {
            FileStream fs(&ar, 512);
            try {
                m_system.WriteBdl(fs, 2);
            } catch (const FsException&) {
                ShowZepMessage(ZepMsg::kStructureNotWritten, MB_OK | MB_ICONEXCLAMATION);
            }
            m_zeputName = StripSuffixNoCase(RunFileTitleOf(path), KesEnv::GetTail(KesEnv::TAIL_BDL));
            return;
        }
        std::string bytes = WriteZepBytes(path);
        ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        m_zeputName = StripSuffixNoCase(RunFileTitleOf(path), KesEnv::GetTail(KesEnv::TAIL_ZEP));
        return;
    }
    if (IsBdlPath(path)) {
        CString where;
        if (!LoadBdl(path, where))
            ShowZepMessage(ZepMsg::kStructureNotRead, MB_OK | MB_ICONEXCLAMATION, where);
        return;
    }
    // Judged by its head before the rest is read, as an open is.
    const platform::FileHead head(file->GetHandle(), file->GetLength(), path.str());
    const platform::HeadVerdict verdict = JudgeHead(head);
    if (verdict.refusal == kNotZepCause) {
        ShowZepMessage(ZepMsg::kNotZep, MB_OK | MB_ICONEXCLAMATION, RunFileTitleOf(path));
        return;
    }
    if (!verdict.refusal.empty() || head.Size() > verdict.bytes) {
        CFileException e(CFileException::invalidFile, -1, RunFileTitleOf(path));
        e.m_strDetail = !verdict.refusal.empty()
            ? CString(verdict.refusal)
            : FormatString("it is %s long, but its head says it holds at most %s",
                           platform::SizeText(head.Size()).c_str(), platform::SizeText(verdict.bytes).c_str());
        throw e;
    }
    std::string bytes;
    char buffer[65536];
    for (UINT n; bytes.size() < head.Size() && (n = ar.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    CString error;
    switch (LoadZep(bytes, path, error)) {
    case LoadResult::notZep:
        ShowZepMessage(ZepMsg::kNotZep, MB_OK | MB_ICONEXCLAMATION, RunFileTitleOf(path));
        break;
    case LoadResult::failed:
    case LoadResult::structureFailed: throw CFileException(CFileException::invalidFile, -1, error);
    case LoadResult::ok: break;
    }
}

// --------------------------------------------------------- run output files

BOOL CZepDoc::RunFileExists(CString folder, CString name, CString tail)
{
    CFileStatus status;
    return CFile::GetStatus(RunFilePath(folder, name, tail), status);
}

BOOL CZepDoc::HasRunOutput(CString folder, CString name)
{
    BOOL any = FALSE;
    for (const CString& tail : RunOutputTails())
        if (RunFileExists(folder, name, tail))
            any = TRUE;
    return any;
}

void CZepDoc::RemoveRunFile(CString folder, CString name, CString tail)
{
    if (RunFileExists(folder, name, tail))
        ::unlink(RunFilePath(folder, name, tail));
}

void CZepDoc::RemoveRunOutput(CString folder, CString name)
{
    for (const CString& tail : RunOutputTails())
        RemoveRunFile(folder, name, tail);
}

// ------------------------------------------------------------------- saving

int CZepDoc::SaveAsInput(CString path, CString name)
{
    if (name.GetLength() > 256) {
        ShowZepMessage(ZepMsg::kInputNameTooLong, MB_OK | MB_ICONEXCLAMATION);
        return 3;
    }
    if (!CheckConditions())
        return 3;
    // Asked before the outputs of a run go, not after.
    if (KeepsOthersChanges(path))
        return 2;
    const CString folder = FolderOf(path);
    if (HasRunOutput(folder, name)) {
        if (ShowZepMessage(ZepMsg::kOutputWillBeRemoved, MB_YESNO | MB_ICONQUESTION, name) != IDYES)
            return 2;
        RemoveRunOutput(folder, name);
    }
    // A run converts the file on disk: a save that failed must not pass.
    return DoSave(path, TRUE) ? 1 : 3;
}

int CZepDoc::SaveInPlace()
{
    // The outputs of the input's last run stay: a save never deletes
    // results, and the run that would replace them asks first.
    if (!CheckConditions())
        return 3;
    return DoSave(GetPathName(), TRUE) ? 1 : 3;
}

CString CZepDoc::SaveAsFolder(const CString& inputFolder, const CString& programFolder, const CString& dataFolder)
{
    namespace fs = std::filesystem;
    if (inputFolder.IsEmpty())
        return dataFolder;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(platform::ToNativePath(inputFolder.str()), ec);
    if (ec || !fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
        return dataFolder;
    if (!programFolder.IsEmpty()) {
        const fs::path program = fs::weakly_canonical(platform::ToNativePath(programFolder.str()), ec);
        // Inside the program folder, whatever the depth.
        const auto end = std::mismatch(program.begin(), program.end(), folder.begin(), folder.end()).first;
        if (!ec && !program.empty() && end == program.end())
            return dataFolder;
    }
    return inputFolder;
}

CString CZepDoc::ProposedSaveFolder() const
{
    // A continuation reads its previous run's files beside it: it stays.
    if (m_freshStart == 0 && !HasNoPath())
        return GetZeputFolder();
    return SaveAsFolder(HasNoPath() ? CString() : GetZeputFolder(), KesEnv::GetDir(KesEnv::DIR_PROGRAM),
                        KesEnv::GetDir(KesEnv::DIR_PRV_DATA));
}

BOOL CZepDoc::SavesInPlace() const
{
    return !HasNoPath() && ProposedSaveFolder() == GetZeputFolder() ? TRUE : FALSE;
}

int CZepDoc::SaveAsWithDialog()
{
    CString path;
    if (!Ui().chooseSavePath || !Ui().chooseSavePath(path))
        return 2;
    CString title = RunFileTitleOf(path);
    int dot = title.ReverseFind('.');
    CString name = dot > 0 ? title.Left(dot) : title;
    const CString tail = KesEnv::GetTail(KesEnv::TAIL_ZEP);
    name = StripSuffixNoCase(name, tail);
    // Runs and their tools look for {folder}/{name}.zep: a tail typed in
    // other letters names that file too, as it does where case is ignored.
    if (EndsWithNoCase(path, tail))
        path = FolderOf(path) + "/" + name + tail;
    return SaveAsInput(path, name);
}

BOOL CZepDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    int answer = ShowZepMessage(ZepMsg::kSaveChanges, MB_YESNOCANCEL | MB_ICONQUESTION, m_zeputName);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDNO)
        return TRUE;
    const CString path = GetPathName();
    if (IsBdlPath(path))
        return DoSave(path, TRUE);
    if (!SavesInPlace())
        return SaveAsWithDialog() == 1;
    return SaveInPlace() == 1;
}

// ---------------------------------------------------------- recovery copies

void CZepDoc::SwapContents(TakingIn& waiting) noexcept
{
    std::swap(static_cast<ZepDocFields&>(*this), *waiting.fields);
    m_system.Swap(waiting.fresh->m_system);
}

BOOL CZepDoc::WriteRecoveryCopy(CString& copyPath, CString& cause)
{
    if (TakingIn* waiting = std::exchange(m_takingIn, nullptr)) {
        // An end while a new input's views are built: the user's work is the
        // input they replace, which waits to come back.
        SwapContents(*waiting);
        BOOL kept = FALSE;
        try {
            kept = WriteRecoveryCopy(copyPath, cause);
        } catch (...) {
            SwapContents(*waiting);
            m_takingIn = waiting;
            throw;
        }
        SwapContents(*waiting);
        m_takingIn = waiting;
        return kept;
    }
    copyPath.Empty();
    const CString name = m_zeputName.IsEmpty() ? CString("Untitled") : m_zeputName;
    const std::string tail = KesEnv::GetTail(KesEnv::TAIL_ZEP).str();
    // Written as the document's own file would be: a continuation keeps the
    // run it continues, whatever the copy's name.
    std::string bytes;
    try {
        bytes = WriteZepBytes(HasNoPath() ? GetZeputFolder() + "/" + name + tail.c_str() : GetPathName());
    } catch (const CFileException& e) {
        cause = e.DescribeCause();
        return FALSE;
    }
    // Beside the input; where that folder takes no file (full, read-only,
    // gone), the private inputs folder, then the temporary folder.
    std::vector<std::string> folders = {GetZeputFolder().str(), KesEnv::GetDir(KesEnv::DIR_PRV_DATA).str()};
    std::error_code ec;
    if (const std::filesystem::path temp = std::filesystem::temp_directory_path(ec); !ec)
        folders.push_back(temp.string());
    const auto nameOf = [&](int n) {
        return name.str() + "_recovered" + (n == 1 ? std::string() : std::to_string(n)) + tail;
    };
    CString firstCause;
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string why;
        const std::string path = platform::WriteNewFile(folder, nameOf, 999, bytes, why);
        if (!path.empty()) {
            copyPath = path.c_str();
            cause.Empty();
            if (!firstCause.IsEmpty())
                cause = "its own folder could not take it: " + firstCause;
            return TRUE;
        }
        if (firstCause.IsEmpty())
            firstCause = why.c_str();
    }
    cause = firstCause;
    return FALSE;
}

BOOL CZepDoc::OpenRecoveryCopy(const CString& copyPath, const CString& originalPath, const std::string& program)
{
    if (!OnOpenDocument(copyPath))
        return FALSE;
    if (originalPath.IsEmpty()) {
        m_strPathName.Empty();
        m_zeputName = "Untitled";
        SetTitle("Untitled");
    } else {
        SetPathName(originalPath);
        m_zeputName =
            StripSuffixNoCase(StripSuffixNoCase(RunFileTitleOf(originalPath), KesEnv::GetTail(KesEnv::TAIL_ZEP)),
                              KesEnv::GetTail(KesEnv::TAIL_BDL));
    }
    // A save asks before it replaces what another window puts there from now.
    m_fileIdentity = originalPath.IsEmpty() ? platform::FileIdentity()
                                            : platform::FileIdentity::OfFile(platform::ToNativePath(originalPath.str()));
    SetModifiedFlag(TRUE);
    // The copy is the only other place of this work until it is saved.
    HoldRecoveryCopy(program, copyPath);
    return TRUE;
}

// ------------------------------------------------------------- continuation

namespace {
CString& RestartSuffix()
{
    static CString suffix("_rst");
    return suffix;
}
} // namespace

CString CZepDoc::GetRestartSuffix()
{
    return RestartSuffix();
}

void CZepDoc::SetRestartSuffix(const CString& suffix)
{
    RestartSuffix() = suffix;
}

CString CZepDoc::ProposeRestartName(const CString& name, BOOL continuation)
{
    if (!continuation)
        return name + GetRestartSuffix() + "001";
    int k = 0;
    while (k < name.GetLength() && name[name.GetLength() - 1 - k] >= '0' && name[name.GetLength() - 1 - k] <= '9')
        ++k;
    if (k == 0)
        return name + GetRestartSuffix();
    // The trailing number plus one, at least as wide as it was.
    std::string digits = name.Right(k).str();
    int i = k - 1;
    for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] == '9') {
            digits[static_cast<size_t>(i)] = '0';
        } else {
            ++digits[static_cast<size_t>(i)];
            break;
        }
    }
    if (i < 0)
        digits.insert(digits.begin(), '1');
    return name.Left(name.GetLength() - k) + CString(digits);
}

CString CZepDoc::ProposeFreeRestartName(const CString& name, BOOL continuation, const CString& folder)
{
    const CString zep = KesEnv::GetTail(KesEnv::TAIL_ZEP);
    auto taken = [&](const CString& candidate) {
        return RunFileExists(folder, candidate, zep) || HasRunOutput(folder, candidate);
    };
    CString proposal = ProposeRestartName(name, continuation);
    // The next number of the proposal's own; a proposal without one gets
    // its second as 002.
    for (int tries = 0; tries < 100000 && taken(proposal); ++tries) {
        const char last = proposal.IsEmpty() ? '\0' : proposal[proposal.GetLength() - 1];
        proposal = last >= '0' && last <= '9' ? ProposeRestartName(proposal, TRUE) : proposal + "002";
    }
    return proposal;
}

int CZepDoc::PrepareRestart(CString, CString)
{
    const CString current = m_zeputName;
    // The engine refuses to go on with a supply run, and its last
    // configuration cannot be taken over either: nothing is prepared.
    if (m_spSupplyCount > 0) {
        ShowZepMessage(ZepMsg::kSupplyRunNoContinuation, MB_OK | MB_ICONEXCLAMATION, current);
        return 2;
    }
    const bool stopped = RunFileExists(GetZeputFolder(), current, KesEnv::GetTail(KesEnv::TAIL_SIM)) &&
        !RunEndedNormally(GetZeputFolder(), current);
    // A run that stopped before its end goes on from its restart file, if
    // the user wants it. What it left is known, and said, before a name is
    // proposed: without a usable restart file only the take-over of its
    // last configuration is left.
    CString stoppedWhy; // a restart file that is there but cannot be used
    const int stoppedStep = stopped ? StoppedRunRestartStep(GetZeputFolder(), current, &stoppedWhy) : -1;
    const auto sayNoRestart = [&] {
        platform::MessageBoxRequest r;
        r.stringId = stoppedWhy.IsEmpty() ? ZepMsg::kStoppedRunNoRestart : ZepMsg::kStoppedRunBadRestart;
        r.text = stoppedWhy.IsEmpty()
            ? ZepText(r.stringId, {current})
            : ZepText(r.stringId, {current, current + KesEnv::GetTail(KesEnv::TAIL_RST), stoppedWhy});
        r.type = MB_OK | MB_ICONEXCLAMATION;
        platform::ShowMessageBox(r);
    };
    if (stopped) {
        // The input was shortened below the step the run reached: there is
        // nothing of the planned run left to do.
        if (stoppedStep >= m_totalSteps) {
            platform::MessageBoxRequest r;
            r.stringId = ZepMsg::kRestartPastPlannedEnd;
            r.text = ZepText(r.stringId, {current, IntText(stoppedStep), IntText(m_totalSteps)});
            r.type = MB_OK | MB_ICONEXCLAMATION;
            platform::ShowMessageBox(r);
            return 2;
        }
        if (stoppedStep < 0)
            sayNoRestart();
    }
    for (;;) {
        CString newName = ProposeFreeRestartName(current, m_previousName[0] != '\0', GetZeputFolder());
        BOOL takeOver = FALSE;
        if (!Ui().restartDialog || !Ui().restartDialog(newName, takeOver))
            return 2;
        if (newName.CompareNoCase(current) == 0) {
            ShowZepMessage(ZepMsg::kSameInputName, MB_OK | MB_ICONEXCLAMATION, current);
            continue;
        }
        // The continuation is prepared on a copy: this document changes
        // only when the new input was saved.
        CZepDoc work;
        work.CopyContentsFrom(*this);
        const CString folder = GetZeputFolder();
        int resumeAt = -1;
        if (takeOver) {
            CString sim;
            sim.Format("%s/%s%s", folder.GetString(), current.GetString(),
                       KesEnv::GetTail(KesEnv::TAIL_SIM).GetString());
            // A stopped run's trajectory ends early: its last whole stored
            // step is the configuration to take over.
            if (!(Ui().loadLastSimFrame ? Ui().loadLastSimFrame(work, sim)
                                        : work.LoadLastSimFrame(sim, stopped ? TRUE : FALSE))) {
                ShowZepMessage(ZepMsg::kTakeOverFailed, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            work.m_freshStart = 1;
        } else {
            if (stopped) {
                if (stoppedStep < 0) {
                    sayNoRestart();
                    continue;
                }
                platform::MessageBoxRequest r;
                r.stringId = ZepMsg::kContinueStoppedRun;
                r.text = ZepText(
                    r.stringId,
                    {current, IntText(stoppedStep), IntText(m_totalSteps), IntText(m_totalSteps - stoppedStep)});
                r.type = MB_YESNO | MB_ICONQUESTION;
                if (platform::ShowMessageBox(r) != IDYES)
                    return 2;
                resumeAt = stoppedStep;
            } else if (std::string why;
                       velt::db::RestartFile::ReadWholeStepsDone(
                           RunFilePath(folder, current, KesEnv::GetTail(KesEnv::TAIL_RST)).str(), why) < 0 &&
                       !why.empty()) {
                // A restart file that is there must read whole: the
                // continuation's engine needs every record of it. (One not
                // yet written belongs to a run of the chain still to come.)
                platform::MessageBoxRequest r;
                r.stringId = ZepMsg::kFinishedRunBadRestart;
                r.text = ZepText(r.stringId, {current, current + KesEnv::GetTail(KesEnv::TAIL_RST), CString(why.c_str())});
                r.type = MB_OK | MB_ICONEXCLAMATION;
                platform::ShowMessageBox(r);
                continue;
            }
            work.m_freshStart = 0;
        }
        work.m_otherValue4 = 1.0;
        // A stopped run is completed as it was planned; a finished one goes
        // on at the values its schedules ended in.
        if (resumeAt > 0 && resumeAt < m_totalSteps) {
            work.ResumeAtStep(resumeAt);
            // Its steps are those left of the plan, stored on the plan's
            // grid: the save of a first continuation would cut them to whole
            // output intervals from its start, ending the run short of the
            // plan, unless the run it continues is named already.
            CopyField(work.m_previousName, 256, current);
        } else {
            work.CollapseTempStages();
            work.CollapsePressStages();
            work.CollapseCellStages();
        }
        CString path;
        path.Format("%s/%s%s", folder.GetString(), newName.GetString(), KesEnv::GetTail(KesEnv::TAIL_ZEP).GetString());
        int result = work.SaveAsInput(path, newName);
        if (result == 1) {
            CopyContentsFrom(work);
            UpdateAllViews(nullptr);
        }
        return result;
    }
}

// ---------------------------------------------------------- condition check

BOOL CZepDoc::CheckConditions()
{
    auto change = [&](int& field, int value, UINT message) {
        field = value;
        SetModifiedFlag(TRUE);
        ShowZepMessage(message, MB_OK | MB_ICONINFORMATION);
    };
    const bool rightAngles = m_alpha == 90.0 && m_beta == 90.0 && m_gamma == 90.0;
    if (m_outputValue2 == 1) {
        const double a = m_cellA * m_na, b = m_cellB * m_nb, c = m_cellC * m_nc;
        if (!rightAngles || a != b || b != c) {
            ShowZepMessage(ZepMsg::kCellNotCubic, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    } else if (m_outputValue2 == 2 && !rightAngles) {
        ShowZepMessage(ZepMsg::kCellNotRectangular, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }

    if (m_optionWords3to6[0] == 1) {
        double& start = m_optionValues12to13[0];
        double& end = m_optionValues12to13[1];
        const double spacing = m_potValue1;
        const double p = RoundHalfUp(start / spacing), q = RoundHalfUp(end / spacing);
        if (!(p < q)) {
            ShowZepMessage(ZepMsg::kRangeEmpty, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        const double r = RoundHalfUp(m_interCutoff / spacing) + 1;
        if (q >= r) {
            if (m_interCutoff >= 1.0)
                end = m_interCutoff;
            else
                m_interCutoff = end;
            SetModifiedFlag(TRUE);
        }
        if (m_optionWords3to6[1] == 1 && m_optionWords3to6[2] > m_totalSteps) {
            m_optionWords3to6[2] = m_totalSteps;
            SetModifiedFlag(TRUE);
        }
    }

    bool flag1 = false, flag23 = false;
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        for (const AtomPlacement* p = rec->placementList.head; p; p = p->next) {
            flag1 |= p->flag == 1;
            flag23 |= p->flag == 2 || p->flag == 3;
        }
    if (m_spSupplyCount > 0) {
        if (IsPressureEnsembleForRun(m_ensemble)) {
            ShowZepMessage(ZepMsg::kSupplyUnderPressure, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (m_cellScheduleOn == 1) {
            ShowZepMessage(ZepMsg::kSupplyNoCellSchedule, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (flag1 && m_ensemble == 1)
            change(m_ensemble, 2, ZepMsg::kNveBecameNvt);
        else if (!flag1 && m_ensemble == 2)
            change(m_ensemble, 1, ZepMsg::kNvtBecameNve);
    } else if (flag23) {
        if (m_ensemble == 3)
            change(m_ensemble, 1, ZepMsg::kNphBecameNve);
        else if (m_ensemble == 4)
            change(m_ensemble, 2, ZepMsg::kNptBecameNvt);
    }

    if (m_optionWord19 == 1) {
        if (m_optionWord18 == 1)
            change(m_optionWord19, 0, ZepMsg::kSecondOutputOff);
        if (m_otherValue7 == 1)
            change(m_otherValue7, 0, ZepMsg::kExtraOutputOff);
    }

    if (IsPressureEnsembleForRun(m_ensemble))
        for (int i = 10; i <= 13; ++i)
            if (m_fieldValues[i] != 0.0) {
                ShowZepMessage(ZepMsg::kConfinementUnderPressure, MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }

    return CheckPotentialKinds();
}

} // namespace velt::doc
