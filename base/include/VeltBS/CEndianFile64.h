#pragma once
// Big-endian reads and writes over a CFile64 it does not own. Counts are
// in BYTES. File exceptions pass through.
#include "VeltBS/CFile64.h"

class CEndianFile64 {
public:
    explicit CEndianFile64(CFile64* f) : file_(f) {}
    CEndianFile64(const CEndianFile64&) = default;
    CEndianFile64& operator=(const CEndianFile64&) = default;
    virtual ~CEndianFile64();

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

    CFile64* GetFile() const { return file_; }

private:
    CFile64* file_;
};
