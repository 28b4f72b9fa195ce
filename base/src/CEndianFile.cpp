#include "VeltBS/CEndianFile.h"

#include "EndianSwap.h"

using namespace velt_endian;

CEndianFile::~CEndianFile() = default;

unsigned int CEndianFile::Read(char* buf, unsigned int bytes) { return file_->Read(buf, bytes); }

unsigned int CEndianFile::Read(int* buf, unsigned int bytes)
{
    unsigned int got = file_->Read(buf, bytes);
    SwapInPlace<4>(buf, bytes / 4);
    return got;
}

unsigned int CEndianFile::Read(float* buf, unsigned int bytes)
{
    unsigned int got = file_->Read(buf, bytes);
    SwapInPlace<4>(buf, bytes / 4);
    return got;
}

unsigned int CEndianFile::Read(double* buf, unsigned int bytes)
{
    unsigned int got = file_->Read(buf, bytes);
    SwapInPlace<8>(buf, bytes / 8);
    return got;
}

void CEndianFile::Write(const char* buf, unsigned int bytes) { file_->Write(buf, bytes); }

namespace {
template <std::size_t W>
void WriteBigEndian(CFile* file, const void* buf, unsigned int bytes)
{
    WriteSwapped<W>(buf, bytes / W, [file](const void* b, std::size_t len) {
        file->Write(b, static_cast<unsigned int>(len));
        return len;
    });
    // Bytes past the last whole element go out as they are.
    if (unsigned int rest = bytes % W)
        file->Write(static_cast<const char*>(buf) + (bytes - rest), rest);
}
} // namespace

void CEndianFile::Write(const int* buf, unsigned int bytes) { WriteBigEndian<4>(file_, buf, bytes); }
void CEndianFile::Write(const float* buf, unsigned int bytes) { WriteBigEndian<4>(file_, buf, bytes); }
void CEndianFile::Write(const double* buf, unsigned int bytes) { WriteBigEndian<8>(file_, buf, bytes); }
