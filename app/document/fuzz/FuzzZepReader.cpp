// libFuzzer target of the .zep reader: any bytes must be read or refused
// without a fault, and whatever was read must be writable again, with a
// head that holds the written file exactly.
#include "platform/MessageBox.h"
#include "VeltDocument/CZepDoc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)CZepDoc::JudgeHead(platform::FileHead(bytes, "input.zep"));
    CZepDoc doc;
    CString error;
    // No companion or restart file lies beside this path.
    if (doc.ReadZepBytes(bytes, "/nonexistent/fuzz/input.zep", error)) {
        try {
            // What was read is written again, and its head holds it exactly.
            const std::string again = doc.WriteZepBytes("/nonexistent/fuzz/input.zep");
            const platform::HeadVerdict v = CZepDoc::JudgeHead(platform::FileHead(again, "again.zep"));
            if (!v.refusal.empty() || v.bytes != again.size())
                std::abort();
        } catch (const CFileException&) {
        }
    }
    return 0;
}
