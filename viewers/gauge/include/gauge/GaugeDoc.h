#pragma once
// The slot document of the monitoring viewer Gauge and of the result
// viewer Curvist: a fixed number of slots (Gauge 10, Curvist 2), each
// holding the series of one file. Files go into the current slot; a file
// that cannot be read leaves its slot free and the count where it was.
#include "platform/FileStamp.h"

#include <memory>
#include <string>
#include <vector>

namespace velt::gauge {

class CGaugeDoc;

class CGaugeSubDoc {
public:
    virtual ~CGaugeSubDoc() = default;
    // Reads the file; false with a message naming the cause. What the slot
    // holds after a failure is the derived class's choice (Gauge: nothing,
    // Curvist: what it held before).
    virtual bool Load(const std::string& path, std::string& error) = 0;
    virtual void Clear() { loaded = 0; }

    int loaded = 0;
    std::string path; // the file's full path
    std::string title; // the file's name
    int sampleCount = 2;
    CGaugeDoc* owner = nullptr;
    // The file as last looked at, and whether the slot waits to read it
    // anew (it was replaced or written on since it was read).
    platform::FileStamp stamp;
    bool waiting = false;
};

class CGaugeDoc {
public:
    explicit CGaugeDoc(int slots);
    virtual ~CGaugeDoc();
    CGaugeDoc(const CGaugeDoc&) = delete;
    CGaugeDoc& operator=(const CGaugeDoc&) = delete;

    int SlotCount() const { return int(m_slots.size()); }
    // Slots are numbered from 1; any other number gives null (0).
    CGaugeSubDoc* GetSubDoc(int slot) const;
    int IsLoaded(int slot) const;
    // The slot the next file goes into; a number outside the slots is 1.
    void SetCurrent(int slot);
    int Current() const { return m_current; }
    // The number of the last slot filled by a load (Gauge's loaded count).
    int LoadedCount() const { return m_loadedCount; }
    // Every slot empty, the count 0.
    void UnloadAll();
    // Reads path into the current slot; on success the count becomes that
    // slot. error names the file and the cause.
    virtual bool Load(const std::string& path, std::string& error);
    // Looks at the file of every slot that holds one. A file removed or
    // replaced since it was read (a new run of its name) empties its slot,
    // and one written on leaves it as it is; either waits, and once the
    // file is there, no run of its name holds it and it has stayed as it is
    // since the last look, it is read anew into its slot. The slots emptied
    // or read anew, in order.
    std::vector<int> FollowRewrittenFiles();

protected:
    // Fills every slot (called by the concrete document's constructor).
    void SetSubDocs(std::vector<std::unique_ptr<CGaugeSubDoc>> slots);

private:
    std::vector<std::unique_ptr<CGaugeSubDoc>> m_slots;
    int m_current = 1;
    int m_loadedCount = 0;
};

// The file name of a path (the part after the last '/').
std::string FileTitle(const std::string& path);
// The last three characters of a path in lower case ("" when shorter).
std::string PathKind(const std::string& path);

} // namespace velt::gauge
