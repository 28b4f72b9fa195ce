#pragma once
// Big-endian field access for the .zep file: a writer that appends to a
// byte image and a reader that checks every field, count and length
// against the bytes that remain.
#include "platform/CString.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

// A .zep (or companion .pot) file that ends early or holds counts that do
// not fit it; what() names the field and the byte offset.
class ZepReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZepWriter {
public:
    void Int(std::int32_t v)
    {
        std::uint32_t u = static_cast<std::uint32_t>(v);
        char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
        bytes_.append(b, 4);
    }
    void Double(double v)
    {
        std::uint64_t u = std::bit_cast<std::uint64_t>(v);
        char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = char(u >> (56 - 8 * i));
        bytes_.append(b, 8);
    }
    // width bytes: the text up to its first zero, then zeros.
    void Chars(const char* text, int width)
    {
        size_t n = text ? strnlen(text, static_cast<size_t>(width)) : 0;
        bytes_.append(text ? text : "", n);
        bytes_.append(static_cast<size_t>(width) - n, '\0');
    }
    void PutIntAt(size_t offset, std::int32_t v)
    {
        std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes_[offset + static_cast<size_t>(i)] = char(u >> (24 - 8 * i));
    }
    size_t Size() const { return bytes_.size(); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

class ZepReader {
public:
    ZepReader(const std::string& bytes, size_t start, CString fileName)
        : bytes_(bytes), pos_(start), file_(std::move(fileName))
    {
        if (pos_ > bytes_.size())
            Fail("start of data");
    }

    std::int32_t Int(const char* what)
    {
        Need(4, what);
        const unsigned char* p = Here();
        pos_ += 4;
        return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
    }
    double Double(const char* what)
    {
        Need(8, what);
        const unsigned char* p = Here();
        pos_ += 8;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u = (u << 8) | p[i];
        return std::bit_cast<double>(u);
    }
    // width bytes into dst, which holds width + 1; cut at the first zero.
    void Chars(char* dst, int width, const char* what)
    {
        Need(static_cast<size_t>(width), what);
        std::memcpy(dst, Here(), static_cast<size_t>(width));
        dst[width] = '\0';
        pos_ += static_cast<size_t>(width);
    }
    void Skip(std::int64_t n, const char* what)
    {
        if (n < 0)
            Fail(what);
        Need(static_cast<size_t>(n), what);
        pos_ += static_cast<size_t>(n);
    }
    // A count of records of at least recordBytes each that must fit into
    // what remains; answers the count.
    int Count(std::int64_t n, std::int64_t recordBytes, const char* what)
    {
        if (n < 0 || (recordBytes > 0 && n > static_cast<std::int64_t>(Remaining()) / recordBytes))
            Fail(what);
        return static_cast<int>(n);
    }
    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

    [[noreturn]] void Fail(const char* what) const
    {
        CString text;
        text.Format("%s: bad or missing %s at byte %zu", file_.GetString(), what, pos_);
        throw ZepReadError(text.GetString());
    }

private:
    void Need(size_t n, const char* what) const
    {
        if (n > Remaining())
            Fail(what);
    }
    const unsigned char* Here() const
    {
        return reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_;
    }

    const std::string& bytes_;
    size_t pos_;
    CString file_;
};
