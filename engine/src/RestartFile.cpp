#include "RestartFile.h"

#include <bit>

namespace {

constexpr std::int32_t kRestartMagic = static_cast<std::int32_t>(0xcdb0b3beu);

class Writer {
public:
    std::vector<unsigned char> out;
    std::size_t start = 0;
    void Begin() { start = out.size(); Word(0); }
    void End()
    {
        const auto l = static_cast<std::uint32_t>(out.size() - start - 4);
        for (int i = 0; i < 4; ++i)
            out[start + static_cast<std::size_t>(i)] = static_cast<unsigned char>(l >> (24 - 8 * i));
        Word(l);
    }
    void Word(std::uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(w >> (24 - 8 * i)));
    }
    void Double(double d)
    {
        const auto b = std::bit_cast<std::uint64_t>(d);
        Word(static_cast<std::uint32_t>(b >> 32));
        Word(static_cast<std::uint32_t>(b));
    }
};

class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& b) : bytes(b) {}
    std::int64_t Open(std::int64_t expected)
    {
        ++record;
        if (Left() < 4)
            Fail("ends before record " + std::to_string(record));
        const std::int64_t l = static_cast<std::int32_t>(Word());
        if (l < 0 || l > Left() - 4 || (expected >= 0 && l != expected))
            Fail("record " + std::to_string(record) + " has length " + std::to_string(l));
        end = pos + static_cast<std::size_t>(l);
        length = l;
        return l;
    }
    void Close()
    {
        pos = end;
        if (static_cast<std::int32_t>(Word()) != length)
            Fail("record " + std::to_string(record) + " has mismatched length words");
    }
    std::uint32_t Word()
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = (w << 8) | bytes[pos++];
        return w;
    }
    double Double()
    {
        const std::uint64_t hi = Word();
        const std::uint64_t lo = Word();
        return std::bit_cast<double>((hi << 32) | lo);
    }
    std::int64_t Left() const { return static_cast<std::int64_t>(bytes.size() - pos); }
    [[noreturn]] void Fail(const std::string& what) const { throw RestartReadError("restart data " + what); }

    const std::vector<unsigned char>& bytes;
    std::size_t pos = 0, end = 0;
    std::int64_t length = 0;
    int record = 0;
};

} // namespace

std::vector<unsigned char> EncodeRestart(const RestartData& d, const std::string& runName)
{
    Writer w;
    w.Begin(); w.Word(static_cast<std::uint32_t>(kRestartMagic)); w.End();
    w.Begin();
    for (std::size_t i = 0; i < 256; ++i)
        w.out.push_back(i < runName.size() ? static_cast<unsigned char>(runName[i]) : 0);
    w.End();
    w.Begin(); w.Word(static_cast<std::uint32_t>(d.atoms)); w.Word(static_cast<std::uint32_t>(d.stepsDone)); w.End();
    for (std::int32_t i = 0; i < d.atoms; ++i) {
        w.Begin();
        for (int c = 0; c < 3; ++c)
            w.Double(d.x[static_cast<std::size_t>(3 * i + c)]);
        for (int c = 0; c < 3; ++c)
            w.Double(d.v[static_cast<std::size_t>(3 * i + c)]);
        w.End();
    }
    w.Begin();
    for (double v : d.h)
        w.Double(v);
    w.End();
    w.Begin();
    w.out.insert(w.out.end(), d.engineState.begin(), d.engineState.end());
    w.End();
    return w.out;
}

RestartData DecodeRestart(const std::vector<unsigned char>& bytes)
{
    Reader r(bytes);
    RestartData d;
    auto next = [&](std::int64_t expected) { return r.Open(expected); };
    auto close = [&]() { r.Close(); };
    next(4);
    if (static_cast<std::int32_t>(r.Word()) != kRestartMagic)
        r.Fail("does not start with the restart magic");
    close();
    next(256);
    close();
    next(8);
    d.atoms = static_cast<std::int32_t>(r.Word());
    d.stepsDone = static_cast<std::int32_t>(r.Word());
    close();
    if (d.atoms < 0 || d.atoms > r.Left() / 56)
        r.Fail("holds an impossible atom count");
    d.x.resize(static_cast<std::size_t>(3 * d.atoms));
    d.v.resize(static_cast<std::size_t>(3 * d.atoms));
    for (std::int32_t i = 0; i < d.atoms; ++i) {
        next(48);
        for (int c = 0; c < 3; ++c)
            d.x[static_cast<std::size_t>(3 * i + c)] = r.Double();
        for (int c = 0; c < 3; ++c)
            d.v[static_cast<std::size_t>(3 * i + c)] = r.Double();
        close();
    }
    next(72);
    for (double& v : d.h)
        v = r.Double();
    close();
    const std::int64_t l = next(-1);
    d.engineState.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.pos),
                         bytes.begin() + static_cast<std::ptrdiff_t>(r.pos + static_cast<std::size_t>(l)));
    close();
    return d;
}
