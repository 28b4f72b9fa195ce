// libFuzzer target of the trajectory import: any bytes must be imported or
// refused without a fault, and a refused file must leave the document empty.
#include "platform/MessageBox.h"
#include "VeltDocument/CZepDoc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace velt::doc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDOK; });
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/velt-fuzz-import-" + std::to_string(::getpid()) + ".sim";
    }();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CZepDoc doc;
    doc.ImportSimFrame(path.c_str());
    if (doc.m_molTypeCount > 0 && doc.m_molTypes.IsEmpty())
        std::abort();
    // The document's own trajectory taken over again.
    doc.LoadLastSimFrame(path.c_str(), TRUE);
    std::remove(path.c_str());
    return 0;
}
