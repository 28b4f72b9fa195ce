#pragma once
// The trajectory viewer's document: one trajectory (.sim) with its header,
// the snapshot of the step shown and the trajectory lines. Each stored step
// is read on request from the file, which is opened for that read only.
#include "VeltDB/KesDbSim.h"
#include "platform/Document.h"
#include "platform/FileStamp.h"

namespace velt::atomscope {

class CAtomscopeDoc : public CDocument {
public:
    CAtomscopeDoc() = default;
    ~CAtomscopeDoc() override;

    // Reads the header and the initial configuration. A file that cannot be
    // opened leaves the document as it was and says so; a read error shows
    // its message and keeps what was read (the open still counts as done).
    BOOL OnOpenDocument(const char* path) override;
    void DeleteContents() override;

    // Reads a stored step into the snapshot; answers the step-loaded flag.
    // 0, silently, before any header was read.
    int ReadStep(int step);
    // Trajectory lines over start … end with `points` points, folded with
    // the flags; 1 when built (or refused as a range by the reader), 0 on
    // an error or without a header.
    int CreateTraj(int start, int end, int points, int wrapA, int wrapB, int wrapC);
    // Completes the header from the run's MD input document (the same path
    // with ".zep" in place of ".sim"); 0 without a message on any failure.
    int ReadZepInfo();

    // Looks at the trajectory's file, however it was opened. A file removed
    // or replaced since it was read (a new run of its name) closes the
    // trajectory at once; one written on is left as it is. Either waits,
    // and once the file is there, no run of its name writes it and it has
    // stayed as it is since the last look, it is read anew (without a box:
    // a file that does not read waits for its next change).
    enum class Followed { same, closed, readAnew };
    Followed FollowRewrittenFile();

    velt::db::KesDbSim& GetSim() { return m_sim; }
    const velt::db::KesDbSim& GetSim() const { return m_sim; }
    int IsHeaderLoaded() const { return m_headerLoaded; }
    int IsStepLoaded() const { return m_stepLoaded; }
    int GetStoredSteps() const { return m_headerLoaded ? m_sim.storedSteps : 0; }

private:
    velt::db::KesDbSim m_sim;
    int m_headerLoaded = 0;
    int m_stepLoaded = 0;
    // The file followed, as last looked at, and whether it waits to be
    // read anew.
    std::string m_followed;
    platform::FileStamp m_stamp;
    bool m_waiting = false;
};

} // namespace velt::atomscope
