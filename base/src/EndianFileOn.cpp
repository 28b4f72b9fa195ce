/*
 * Reads and writes typed arrays through a file object, converting byte order on the way. Reads
 * fill the caller's buffer and convert it in place, while writes go through WriteBigEndian and
 * leave the source alone. Lengths are in bytes, not elements.
 */
#include "VeltBS/EndianFileOn.h"
#include "VeltBS/CFile64.h"
#include "platform/File.h"

#include "EndianSwap.h"

namespace velt::base {

using namespace velt_endian;

// Single bytes have no order, so the char overloads pass straight through.
template <class File>
unsigned int EndianFileOn<File>::Read(char* buf, unsigned int bytes)
{
    return m_file->Read(buf, bytes);
}

template <class File>
unsigned int EndianFileOn<File>::Read(int* buf, unsigned int bytes)
{
    unsigned int got = m_file->Read(buf, bytes);
    // Only whole elements are converted: of 10 bytes, two ints are swapped and the last 2 stay as
    // read.
    SwapInPlace<4>(buf, bytes / 4);
    return got;
}

template <class File>
unsigned int EndianFileOn<File>::Read(float* buf, unsigned int bytes)
{
    unsigned int got = m_file->Read(buf, bytes);
    SwapInPlace<4>(buf, bytes / 4);
    return got;
}

template <class File>
unsigned int EndianFileOn<File>::Read(double* buf, unsigned int bytes)
{
    unsigned int got = m_file->Read(buf, bytes);
    SwapInPlace<8>(buf, bytes / 8);
    return got;
}

template <class File>
void EndianFileOn<File>::Write(const char* buf, unsigned int bytes)
{
    m_file->Write(buf, bytes);
}

namespace {
// For 10 bytes and W of 4, two elements are converted and the remaining 2 bytes are written from
// offset 8. The lambda reports len as written because the result of file->Write is not used.
template <std::size_t W, class File>
void WriteBigEndian(File* file, const void* buf, unsigned int bytes)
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

template <class File>
void EndianFileOn<File>::Write(const int* buf, unsigned int bytes)
{
    WriteBigEndian<4, File>(m_file, buf, bytes);
}
template <class File>
void EndianFileOn<File>::Write(const float* buf, unsigned int bytes)
{
    WriteBigEndian<4, File>(m_file, buf, bytes);
}
template <class File>
void EndianFileOn<File>::Write(const double* buf, unsigned int bytes)
{
    WriteBigEndian<8, File>(m_file, buf, bytes);
}

// The member templates are defined here and not in a header, so another file type needs its own
// instantiation line.
template class EndianFileOn<CFile>;
template class EndianFileOn<CFile64>;

} // namespace velt::base
