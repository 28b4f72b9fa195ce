/*
 * Reads a trajectory file into the simulation object m_sim, the head first and then one step at a
 * time, and keeps two flags that tell how far this got. The file is opened for each read and
 * closed after it, with writers kept out meanwhile. Read failures end in message boxes, except in
 * FollowRewrittenFile and ReadZepInfo, which stay silent. FollowRewrittenFile compares file stamps
 * between calls, so m_followed and m_stamp must belong to the file last opened.
 */
#include "atomscope/CAtomscopeDoc.h"

#include "atomscope/AtomscopeIds.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/RunLock.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

using velt::base::CFile64;
using velt::base::FsException;
using velt::db::KesEnv;

namespace velt::atomscope {

namespace {

constexpr UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;

// Shows the message of a reader's failure cause with the file and what the
// reader found (nothing for other causes).
void ReportReadError(const CString& path, int cause, const std::string& detail)
{
    UINT id = 0;
    if (cause == FsException::badRecordLength)
        id = IDS_RECORD_LENGTH;
    else if (cause == FsException::endOfData)
        id = IDS_READ_ERROR;
    else
        return;
    CString text;
    text.Format(platform::LoadResourceString(id), path.GetString(),
                detail.empty() ? "the reader gave no cause." : detail.c_str());
    platform::ShowMessageBox(id, text);
}

void ReportReadError(const CString& path, const FsException& e)
{
    ReportReadError(path, e.cause, e.detail);
}

// Files every such exception under endOfData, so it always gets a message, with the described
// cause as the detail.
void ReportReadError(const CString& path, const CFileException& e)
{
    ReportReadError(path, FsException::endOfData, e.DescribeCause().str() + ".");
}

} // namespace

CAtomscopeDoc::~CAtomscopeDoc() = default;

BOOL CAtomscopeDoc::OnOpenDocument(const char* path)
{
    // One opening: a file that cannot be opened keeps the document shown.
    CFile64 file;
    CFileException error;
    const std::string native = platform::ToNativePath(path ? path : "");
    // Taken before the read: a file replaced while it is read is read again.
    const platform::FileStamp stamp = platform::FileStamp::Of(native);
    if (!file.Open(native.c_str(), kReadDenyWrite, &error)) {
        ReportSaveLoadException(path, error.Describe(), FALSE);
        return FALSE;
    }
    // Both flags fall to 0 before the read, so after an exception they tell what was read: a good
    // head with a bad step 0 ends as 1 and 0, and the call still returns TRUE.
    DeleteContents();
    SetPathName(path);
    m_followed = native;
    m_stamp = stamp;
    m_waiting = false;
    try {
        m_sim.ReadHead(&file);
        m_headerLoaded = 1;
        m_sim.ReadStep(&file, 0);
        m_stepLoaded = 1;
    } catch (const FsException& e) {
        ReportReadError(m_strPathName, e);
    } catch (const CFileException& e) {
        ReportReadError(m_strPathName, e);
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CAtomscopeDoc::DeleteContents()
{
    m_sim.DeleteContents();
    m_headerLoaded = 0;
    m_stepLoaded = 0;
}

// A call that sees a new stamp only notes it and starts waiting. A later call that finds the stamp
// unchanged, the file present and no run lock held over it reads the file anew. If the stamp
// differs at calls 1 and 2, the read comes at call 3 at the earliest.
CAtomscopeDoc::Followed CAtomscopeDoc::FollowRewrittenFile()
{
    if (m_followed.empty())
        return Followed::same;
    const platform::FileStamp now = platform::FileStamp::Of(m_followed);
    if (now != m_stamp) {
        // Another file in its place (a new run of the name), or gone: the
        // steps read from now on would be another run's under this header.
        const bool replaced = now.Replaces(m_stamp);
        m_stamp = now;
        m_waiting = true;
        if (replaced && m_headerLoaded) {
            DeleteContents();
            return Followed::closed;
        }
        return Followed::same;
    }
    if (!m_waiting || !now.exists || velt::db::RunLock::IsHeldOver(m_followed))
        return Followed::same;
    // Dropped before the attempt, so a file that cannot be read is tried again only after its
    // stamp has changed once more.
    m_waiting = false;
    // Taken before the contents go: a failed read answers closed only if there was something on
    // show.
    const bool wasShown = m_headerLoaded != 0;
    DeleteContents();
    CFile64 file;
    if (file.Open(m_followed.c_str(), kReadDenyWrite)) {
        try {
            m_sim.ReadHead(&file);
            m_headerLoaded = 1;
            m_sim.ReadStep(&file, 0);
            m_stepLoaded = 1;
            return Followed::readAnew;
        } catch (const FsException&) {
        } catch (const CFileException&) {
        }
        DeleteContents();
    }
    return wasShown ? Followed::closed : Followed::same;
}

int CAtomscopeDoc::ReadStep(int step)
{
    if (!m_headerLoaded)
        return 0;
    CFile64 file;
    if (!file.Open(platform::ToNativePath(m_strPathName.GetString()).c_str(), kReadDenyWrite)) {
        AfxMessageBox(IDS_OPEN_FAILED);
        return 0;
    }
    try {
        m_sim.ReadStep(&file, step);
        m_stepLoaded = 1;
    } catch (const FsException& e) {
        ReportReadError(m_strPathName, e);
        // The header flag stays set, so another step can still be asked for after this failure.
        m_stepLoaded = 0;
    } catch (const CFileException& e) {
        ReportReadError(m_strPathName, e);
        m_stepLoaded = 0;
    }
    return m_stepLoaded;
}

int CAtomscopeDoc::CreateTraj(int start, int end, int points, int wrapA, int wrapB, int wrapC)
{
    if (!m_headerLoaded)
        return 0;
    CFile64 file;
    if (!file.Open(platform::ToNativePath(m_strPathName.GetString()).c_str(), kReadDenyWrite)) {
        AfxMessageBox(IDS_OPEN_FAILED);
        return 0;
    }
    try {
        m_sim.CreateTraj(&file, start, end, points, wrapA, wrapB, wrapC);
    } catch (const FsException& e) {
        ReportReadError(m_strPathName, e);
        return 0;
    } catch (const CFileException& e) {
        ReportReadError(m_strPathName, e);
        return 0;
    }
    return 1;
}

int CAtomscopeDoc::ReadZepInfo()
{
    const CString simTail = KesEnv::GetTail(KesEnv::TAIL_SIM);
    const int n = m_strPathName.GetLength();
    const int t = simTail.GetLength();
    // An empty tail would match every path, so it is ruled out first. With a path of 10 characters
    // and a tail of 4, the first 6 are kept and the other tail is put after them.
    if (t == 0 || n < t || m_strPathName.Right(t).CompareNoCase(simTail) != 0)
        return 0;
    const CString zepPath = m_strPathName.Left(n - t) + KesEnv::GetTail(KesEnv::TAIL_ZEP);
    CFile file;
    if (!file.Open(platform::ToNativePath(zepPath.GetString()).c_str(), CFile::modeRead))
        return 0;
    try {
        m_sim.ReadZepInfo(&file);
    } catch (...) {
        return 0;
    }
    return 1;
}

} // namespace velt::atomscope
