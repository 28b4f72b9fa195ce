// libFuzzer target of the .zep reader: any bytes must be read or refused
// without a fault, and whatever was read must be writable again.
#include "platform/MessageBox.h"
#include "VeltDocument/CZepDoc.h"

#include <cstddef>
#include <cstdint>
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
    CZepDoc doc;
    CString error;
    // No companion or restart file lies beside this path.
    if (doc.ReadZepBytes(bytes, "/nonexistent/fuzz/input.zep", error)) {
        try {
            doc.WriteZepBytes("/nonexistent/fuzz/input.zep");
        } catch (const CFileException&) {
        }
    }
    return 0;
}
