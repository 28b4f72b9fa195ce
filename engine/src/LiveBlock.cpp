#include "LiveBlock.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

class LittleEndian {
public:
    explicit LittleEndian(std::vector<unsigned char>& out) : out(out) {}
    void Int(std::int32_t v) { Word(static_cast<std::uint32_t>(v)); }
    void Float(float v) { Word(std::bit_cast<std::uint32_t>(v)); }
    void Text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : ' ');
    }
    void Word(std::uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(w >> (8 * i)));
    }

private:
    std::vector<unsigned char>& out;
};

constexpr int kTailSteps = 10000;

} // namespace

std::vector<unsigned char> BuildLiveBlock(const std::vector<LiveKind>& kinds, const LiveFrame& f,
                                          const std::vector<MonitorSample>& samples)
{
    std::vector<unsigned char> out;
    LittleEndian w(out);
    const auto n = static_cast<std::int32_t>(f.x->size());
    for (int i = 0; i < 3; ++i)
        w.Int(1); // periodic along a, b and c
    w.Int(f.totalSteps);
    w.Int(f.currentStep);
    w.Float(f.timeStep);
    w.Int(n);
    w.Int(static_cast<std::int32_t>(kinds.size()));
    for (const auto& k : kinds)
        w.Text(k.name, 16);
    for (const auto& k : kinds)
        w.Int(k.molecules);
    for (const auto& k : kinds)
        w.Int(static_cast<std::int32_t>(k.atomNames.size()));
    std::size_t bonds = 0;
    for (const auto& k : kinds) {
        w.Int(static_cast<std::int32_t>(k.bond1.size()));
        bonds += k.bond1.size();
    }
    for (const auto& k : kinds)
        for (const auto& a : k.atomNames)
            w.Text(a, 4);
    for (const auto& k : kinds)
        for (float m : k.masses)
            w.Float(m);
    if (bonds > 0) {
        for (const auto& k : kinds)
            for (int b : k.bond1)
                w.Int(b);
        for (const auto& k : kinds)
            for (int b : k.bond2)
                w.Int(b);
        for (const auto& k : kinds)
            for (const auto& t : k.bondTypes)
                w.Text(t, 4);
    }
    for (float c : f.cell)
        w.Float(c);
    for (const auto* v : {f.x, f.y, f.z})
        for (float c : *v)
            w.Float(c);

    const int g = std::max(0, f.currentStep - kTailSteps);
    const int count = std::max(0, f.currentStep - g);
    std::vector<const MonitorSample*> perStep(static_cast<std::size_t>(count), nullptr);
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const int step = g + i + 1;
        while (at + 1 < samples.size() && samples[at].step < step)
            ++at;
        perStep[static_cast<std::size_t>(i)] = samples.empty() ? nullptr : &samples[at];
    }
    for (int q = 0; q < 6; ++q)
        for (const auto* s : perStep)
            w.Float(s ? s->values[static_cast<std::size_t>(q)] : 0.0f);
    for (const auto* s : perStep)
        for (int c = 0; c < 9; ++c)
            w.Float(s ? s->cell[static_cast<std::size_t>(c)] : f.cell[static_cast<std::size_t>(c)]);
    return out;
}
