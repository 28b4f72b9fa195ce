#pragma once
// Big-endian reads and writes over a CFile it does not own. Counts are in
// BYTES. File exceptions pass through.
#include "platform/File.h"

class CEndianFile {
public:
    explicit CEndianFile(CFile* f) : file_(f) {}
    CEndianFile(const CEndianFile&) = default;
    CEndianFile& operator=(const CEndianFile&) = default;
    virtual ~CEndianFile();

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

    CFile* GetFile() const { return file_; }

private:
    CFile* file_;
};
