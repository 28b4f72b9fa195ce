#pragma once

#pragma GCC visibility push(default)

class CFile;

namespace velt::base {

// Big-endian reads and writes over a file it does not own (a CFile or a
// CFile64). Counts are in BYTES. File exceptions pass through.
class CFile64;

template <class File>
class EndianFileOn {
public:
    explicit EndianFileOn(File* f) : m_file(f) { }
    EndianFileOn(const EndianFileOn&) = default;
    EndianFileOn& operator=(const EndianFileOn&) = default;
    virtual ~EndianFileOn() = default;

    // The bytes the file delivered; a short read shows here. The typed
    // forms convert the whole request.
    unsigned int Read(char* buf, unsigned int bytes);
    unsigned int Read(int* buf, unsigned int bytes);
    unsigned int Read(float* buf, unsigned int bytes);
    unsigned int Read(double* buf, unsigned int bytes);
    // The caller's buffer is left as it was.
    void Write(const char* buf, unsigned int bytes);
    void Write(const int* buf, unsigned int bytes);
    void Write(const float* buf, unsigned int bytes);
    void Write(const double* buf, unsigned int bytes);

    File* GetFile() const { return m_file; }

private:
    File* m_file;
};

// Built once in the library for the two file classes.
extern template class EndianFileOn<CFile>;
extern template class EndianFileOn<CFile64>;

} // namespace velt::base

#pragma GCC visibility pop
