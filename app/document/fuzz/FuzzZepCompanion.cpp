// Fuzz target of the oldest .zep layout with its .pot companion: the input
// is a big-endian length L, L bytes of .zep, then the .pot, which is
// written beside the path the .zep is read as, so that the reader reaches
// the companion's blocks.
#include "VeltBS/ByteCodec.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <string>

using namespace velt::base;
using namespace velt::doc;

namespace {

void Put(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A folder of its own, removed with what is in it when the process ends.
    static const struct Folder {
        std::string path;
        Folder()
        {
            platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDOK; });
            char name[] = "/tmp/velt-fuzz-pot-XXXXXX";
            const char* made = ::mkdtemp(name);
            path = made ? made : "";
        }
        ~Folder()
        {
            if (path.empty())
                return;
            for (const char* file : {"/input.pot", "/written.zep"})
                std::remove((path + file).c_str());
            ::rmdir(path.c_str());
        }
    } folderOfRun;
    const std::string& folder = folderOfRun.path;
    if (folder.empty())
        return 0;
    if (size < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const std::size_t zepSize =
        std::min<std::size_t>(static_cast<std::uint32_t>(velt::base::LoadBigInt(bytes)), size - 4);
    const std::string zep(bytes + 4, zepSize);
    Put(folder + "/input.pot", bytes + 4 + zepSize, size - 4 - zepSize);
    CZepDoc doc;
    CString error;
    if (doc.ReadZepBytes(zep, (folder + "/input.zep").c_str(), error)) {
        try {
            doc.WriteZepBytes((folder + "/written.zep").c_str());
        } catch (const CFileException&) {
        }
    }
    return 0;
}
