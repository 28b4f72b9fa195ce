#include "platform/Document.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <exception>

CDocument::~CDocument() = default;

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
