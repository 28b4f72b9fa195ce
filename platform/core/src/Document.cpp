#include "platform/Document.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/NextStartRecord.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

namespace {

// Every document alive, for the recovery copies of a program that must end.
std::mutex liveLock;
std::vector<CDocument*>& LiveDocuments()
{
    static std::vector<CDocument*> documents;
    return documents;
}

// The record of the copies not yet dealt with: one entry per copy, named
// by its path, holding the path of the document it was kept for.
constexpr char kCopies[] = "";

} // namespace

CDocument::CDocument()
{
    std::lock_guard<std::mutex> hold(liveLock);
    LiveDocuments().push_back(this);
}

CDocument::~CDocument()
{
    std::lock_guard<std::mutex> hold(liveLock);
    std::erase(LiveDocuments(), this);
}

BOOL CDocument::WriteRecoveryCopy(CString& copyPath, CString& cause)
{
    copyPath.Empty();
    cause = "this kind of document keeps no recovery copy";
    return FALSE;
}

void CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
    if (!modified)
        DropRecoveryCopy();
}

void CDocument::HoldRecoveryCopy(const std::string& program, const CString& copy)
{
    if (!m_recoveryCopy.IsEmpty() && m_recoveryCopy != copy)
        DropRecoveryCopy();
    m_recoveryCopy = copy;
    m_recoveryProgram = program;
}

void CDocument::DropRecoveryCopy()
{
    if (m_recoveryCopy.IsEmpty())
        return;
    const std::string copy = m_recoveryCopy.str();
    m_recoveryCopy.Empty();
    std::error_code ec;
    std::filesystem::remove(platform::ToNativePath(copy), ec);
    try {
        platform::ForgetRecoveryCopy(m_recoveryProgram, copy);
    } catch (...) {
        // Off the record or not, a copy that is gone is not offered.
    }
}

namespace platform {

std::vector<RecoveryCopy> KeepUnsavedWork(const std::string& program)
{
    // Working copies (an undo's, a reader's, a worker's) have no view:
    // only what the user sees is the user's work. (A copy made while the
    // copies are written must not wait on the list.)
    std::vector<CDocument*> shown;
    {
        std::lock_guard<std::mutex> hold(liveLock);
        for (CDocument* document : LiveDocuments())
            if (document->GetViewCount() > 0)
                shown.push_back(document);
    }
    std::vector<RecoveryCopy> kept;
    for (CDocument* document : shown) {
        if (!document->IsModified())
            continue;
        RecoveryCopy copy;
        try {
            copy.title = document->GetTitle();
            copy.original = document->GetPathName();
            if (!document->WriteRecoveryCopy(copy.copy, copy.cause))
                copy.copy.Empty();
            else
                std::swap(copy.elsewhere, copy.cause);
        } catch (const std::bad_alloc&) {
            copy.copy.Empty();
            copy.cause = "there is not enough memory for it";
        } catch (const std::exception& e) {
            copy.copy.Empty();
            copy.cause = e.what();
        } catch (const CFileException& e) {
            copy.copy.Empty();
            copy.cause = e.DescribeCause();
        } catch (...) {
            copy.copy.Empty();
            copy.cause = "an unexpected error";
        }
        if (!copy.copy.IsEmpty()) {
            try {
                std::string why;
                if (!RecordForNextStart(program, kCopies, copy.copy.str(), copy.original.str(), why))
                    copy.unrecorded = ("the next start cannot find it by itself: " + why).c_str();
            } catch (...) {
                copy.unrecorded = "the next start cannot find it by itself";
            }
            // A copy the next start cannot find leaves the one it can.
            try {
                if (copy.unrecorded.IsEmpty())
                    document->HoldRecoveryCopy(program, copy.copy);
            } catch (...) {
            }
        }
        kept.push_back(std::move(copy));
    }
    return kept;
}

std::vector<RecoveryCopy> KeptRecoveryCopies(const std::string& program)
{
    std::vector<RecoveryCopy> kept;
    for (const RecordedEntry& entry : RecordedForNextStart(program, kCopies)) {
        RecoveryCopy copy;
        copy.copy = entry.name.c_str();
        copy.original = entry.text.c_str();
        copy.title = entry.text.empty() ? "Untitled" : entry.text.substr(entry.text.find_last_of('/') + 1).c_str();
        kept.push_back(std::move(copy));
    }
    return kept;
}

void ForgetRecoveryCopy(const std::string& program, const std::string& copy)
{
    ForgetForNextStart(program, kCopies, copy);
}

} // namespace platform

void CDocument::SetPathName(const char* path)
{
    m_strPathName = path ? path : "";
    int slash = m_strPathName.ReverseFind('/');
    SetTitle(m_strPathName.Mid(slash + 1));
}

void CDocument::SetTitle(const char* title)
{
    m_strTitle = title ? title : "";
    std::vector<CDocumentView*> views = m_views;
    for (CDocumentView* v : views)
        v->OnTitleChanged();
}

void CDocument::AddView(CDocumentView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDocument::RemoveView(CDocumentView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CDocumentView* sender, std::intptr_t hint, void* object)
{
    // A view may detach itself while it updates: walk a copy.
    std::vector<CDocumentView*> views = m_views;
    for (CDocumentView* v : views)
        if (v != sender)
            v->OnUpdate(sender, hint, object);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetTitle("Untitled");
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(platform::ToNativePath(path ? path : "").c_str(), CFile::modeRead, &error)) {
        ReportSaveLoadException(path, error.Describe(), FALSE);
        return FALSE;
    }
    DeleteContents();
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
    } catch (const CFileException& e) {
        DeleteContents();
        ReportSaveLoadException(path, e.Describe(), FALSE);
        return FALSE;
    } catch (const std::exception& e) {
        DeleteContents();
        ReportSaveLoadException(path, e.what(), FALSE);
        return FALSE;
    } catch (...) {
        DeleteContents();
        ReportSaveLoadException(path, "read error", FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path)
{
    platform::SafeFileWriter writer(path ? path : "");
    CFileException error;
    if (!writer.Open(&error)) {
        ReportSaveLoadException(path, error.Describe(), TRUE);
        return FALSE;
    }
    try {
        CArchive ar(&writer.File(), CArchive::store);
        Serialize(ar);
        ar.Flush();
        writer.Commit();
    } catch (const CFileException& e) {
        ReportSaveLoadException(path, e.Describe(), TRUE);
        return FALSE;
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, e.what(), TRUE);
        return FALSE;
    } catch (...) {
        ReportSaveLoadException(path, "write error", TRUE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    if (!OnSaveDocument(path))
        return FALSE;
    if (replace)
        SetPathName(path);
    return TRUE;
}

void CDocument::Serialize(CArchive&)
{
}

void CDocument::ReportSaveLoadException(const char* path, const char* what, BOOL saving)
{
    CString text;
    text.Format(saving ? "Cannot save %s.\n%s" : "Cannot open %s.\n%s", path ? path : "", what ? what : "");
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
