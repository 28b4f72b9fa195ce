#pragma once
// How much of a structure file (.bdl, .mol, .mcr, .cry, MDL molfile, .csf)
// its readers take: a larger file is refused by its size, unread.
#include "platform/File.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace velt::db {

// At most the atoms one run holds (100 million), a line of some 80
// characters each, with their bonds.
inline constexpr platform::ReadLimit kStructureFileLimit {std::uint64_t(16) << 30, "a structure file"};

// Every structure format is text: a head that holds a zero byte is none.
inline platform::HeadVerdict JudgeStructureHead(const platform::FileHead& head)
{
    return platform::JudgeTextHead(head, kStructureFileLimit);
}

// A structure file whole, judged by its head first; false with error (when
// given) naming the file and the cause.
inline bool ReadStructureFile(const std::string& path, std::string& bytes, CFileException* error = nullptr)
{
    return platform::ReadFileByHead(path, bytes, JudgeStructureHead, kStructureFileLimit, error);
}

// The same as a stream for the line readers; null on failure.
inline std::FILE* OpenStructureStream(const std::string& path, CFileException* error = nullptr)
{
    return platform::OpenStreamForReading(path, error, kStructureFileLimit, JudgeStructureHead);
}

} // namespace velt::db
