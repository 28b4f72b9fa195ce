#pragma once
// The clipboard as a service, so that model code can exchange data without
// knowing the window system. Formats are numbers: the standard text format
// CF_TEXT, and private formats registered by name (the same name gives the
// same number in every process, as the name is what crosses the clipboard).
// The Qt layer installs a service on the system clipboard; without it an
// in-memory clipboard of this process serves (tests use it).
#include "platform/CString.h"
#include "platform/Types.h"

#include <map>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

enum : UINT { CF_TEXT = 1 };

namespace platform {

using ByteBuffer = std::vector<BYTE>;

// Registers a private format by name; ids start at 0xC000. An empty name
// gives 0.
UINT RegisterClipboardFormat(const char* name);
// The name of a registered format, "" for unknown ids and CF_TEXT.
CString GetClipboardFormatName(UINT format);

// A set of formats offered together: what a copy puts on the clipboard, or
// what a drag carries. Bytes are kept exactly as given.
class DataPackage {
public:
    void SetData(UINT format, ByteBuffer bytes) { m_data[format] = std::move(bytes); }
    void SetData(UINT format, const char* bytes, size_t size);
    bool IsFormatAvailable(UINT format) const { return m_data.count(format) != 0; }
    // The bytes of a format, or null when it is not offered.
    const ByteBuffer* GetData(UINT format) const;
    std::vector<UINT> Formats() const;
    bool IsEmpty() const { return m_data.empty(); }
    void Clear() { m_data.clear(); }

private:
    std::map<UINT, ByteBuffer> m_data;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // Replaces the clipboard contents by the package; FALSE when the
    // clipboard cannot be written.
    virtual BOOL SetPackage(const DataPackage& package) = 0;
    virtual BOOL IsFormatAvailable(UINT format) = 0;
    // The bytes of the format exactly as the clipboard holds them (its
    // reported size); FALSE when the format is not there.
    virtual BOOL GetData(UINT format, ByteBuffer& bytes) = 0;
    virtual BOOL Empty() = 0;

    // One format alone.
    BOOL SetData(UINT format, const ByteBuffer& bytes);
};

// The in-memory clipboard of this process.
class MemoryClipboard : public ClipboardService {
public:
    BOOL SetPackage(const DataPackage& package) override;
    BOOL IsFormatAvailable(UINT format) override { return m_contents.IsFormatAvailable(format); }
    BOOL GetData(UINT format, ByteBuffer& bytes) override;
    BOOL Empty() override;

private:
    DataPackage m_contents;
};

// The service in use. SetClipboardService returns the previous one; null
// restores the in-memory clipboard.
ClipboardService& Clipboard();
std::shared_ptr<ClipboardService> SetClipboardService(std::shared_ptr<ClipboardService> service);

// Text of a clipboard block: it ends at the first NUL, or at the end of the
// block when the terminator is missing.
CString TextFromClipboardBytes(const ByteBuffer& bytes);
// The text of a format of the clipboard; FALSE when it is not there.
BOOL GetClipboardText(UINT format, CString& text);
// Text as a block with its terminating NUL.
ByteBuffer ClipboardBytesFromText(const char* text);

} // namespace platform

#pragma GCC visibility pop
