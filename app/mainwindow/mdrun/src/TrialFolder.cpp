#include "VeltMdRun/TrialFolder.h"

#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>

namespace velt::mainwin {

TrialFolder::TrialFolder()
{
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / "velt-trial-XXXXXX").string();
    if (ec)
        m_cause = ec.message().c_str();
    else if (!::mkdtemp(path.data()))
        m_cause = std::strerror(errno);
    else
        m_path = path.c_str();
    if (!m_path.IsEmpty())
        m_atEnd.emplace([path](const std::string&) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
}

TrialFolder::~TrialFolder()
{
    m_atEnd.reset();
    std::error_code ec;
    if (!m_path.IsEmpty())
        std::filesystem::remove_all(m_path.str(), ec);
}

bool TrialFolder::WriteFile(const CString& name, const std::string& bytes, CString& cause) const
{
    CFile file;
    CFileException error;
    if (!file.Open(m_path + "/" + name, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error)) {
        cause = error.DescribeCause();
        return false;
    }
    try {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (const CFileException& e) {
        cause = e.DescribeCause();
        return false;
    }
    return true;
}

} // namespace velt::mainwin
