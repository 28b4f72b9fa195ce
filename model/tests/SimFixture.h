#pragma once
// Hand-built trajectory files for the reader's tests, laid out record by
// record from the file format, independent of the suite's own writer.
#include "VeltBS/ByteCodec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim_fixture {

class Bytes {
public:
    void Int(std::int32_t v)
    {
        data.resize(data.size() + 4);
        velt::base::StoreBigInt(data.data() + data.size() - 4, v);
    }
    void Float(float v) { Int(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
    void Double(double v)
    {
        data.resize(data.size() + 8);
        velt::base::StoreBigDouble(data.data() + data.size() - 8, v);
    }
    void Text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            data.push_back(i < s.size() ? s[i] : '\0');
    }
    // Opens a record; its length is filled in by End.
    void Begin(const std::string& label)
    {
        starts[label] = data.size();
        open = data.size();
        Int(0);
    }
    void End()
    {
        const auto length = static_cast<std::int32_t>(data.size() - open - 4);
        SetInt(open, length);
        Int(length);
    }
    void SetInt(std::size_t at, std::int32_t v) { velt::base::PokeInt(data, at, v); }

    std::string data;
    std::map<std::string, std::size_t> starts; // leading length of each labelled record
    std::size_t open = 0;
};

struct Kind {
    std::string name;
    int value = 0;
    int molecules = 1;
    std::vector<std::string> atoms;
    std::vector<float> masses;
    std::vector<float> charges;
    std::vector<std::array<int, 2>> bonds;
    std::vector<std::string> bondTypes;
    int distinct = -1; // -1: counted from the atoms
};

struct Step {
    std::vector<float> monitor;
    std::vector<float> extra;
    std::array<float, 9> cell {10, 0, 0, 0, 10, 0, 0, 0, 10};
    int atoms = 0; // S5 of a changing-count file
    std::vector<int> molecules; // S6 of a changing-count file
    std::vector<float> x, y, z, vx, vy, vz, e;
};

struct File {
    bool withMagic = true;
    std::int32_t magic = static_cast<std::int32_t>(0xcdb0b3bcu);
    std::string title = "fixture run";
    int titleLength = 256;
    std::string text46 = "text of forty-six", text80 = "text of eighty";
    int rangeLength = 20;
    std::int32_t rangeWord = 0;
    int n = 3, f = 1, l = 3, interval = 1;
    float dt = 1.0f;
    std::int32_t runInts[3] = {7, 8, 9};
    float runFloat = 2.5f;
    bool v4 = true;
    int ne = 21, nx = 6, ny = 0, nz = 3;
    std::vector<int> atomKindNumbers; // H9's integers of all kinds; empty: 1, 2, ... per kind
    int atomCountOverride = -1;
    std::vector<Kind> kinds;
    std::vector<float> initX, initY, initZ;
    std::array<float, 9> cell {10, 0, 0, 0, 10, 0, 0, 0, 10};
    std::vector<Step> steps;
    bool changingCount = false;

    int AtomCount() const
    {
        int n = 0;
        for (const auto& k : kinds)
            n += k.molecules * static_cast<int>(k.atoms.size());
        return n;
    }

    Bytes Build() const
    {
        Bytes b;
        if (withMagic) {
            b.Begin("H1");
            b.Int(magic);
            b.End();
            b.Begin("H2");
            b.Text(title, static_cast<std::size_t>(titleLength));
            b.End();
        } else {
            b.Begin("H1");
            b.Text(title, 20);
            b.End();
        }
        b.Begin("H3");
        b.Text(text46, 46);
        b.End();
        b.Begin("H4");
        b.Text(text80, 80);
        b.End();
        b.Begin("H5");
        if (rangeLength == 20)
            b.Int(rangeWord);
        b.Int(n);
        b.Int(f);
        b.Int(l);
        b.Int(interval);
        b.End();
        b.Begin("H6");
        b.Float(dt);
        b.Int(0);
        for (int v : runInts)
            b.Int(v);
        b.Float(runFloat);
        b.End();
        b.Begin("H7");
        b.Int(atomCountOverride >= 0 ? atomCountOverride : AtomCount());
        b.Int(static_cast<int>(kinds.size()));
        if (v4) {
            b.Int(ne);
            b.Int(nx);
            b.Int(ny);
            b.Int(nz);
        }
        b.End();
        b.Begin("H8");
        for (const auto& k : kinds)
            b.Text(k.name, 16);
        for (const auto& k : kinds)
            b.Int(k.value);
        for (const auto& k : kinds)
            b.Int(k.molecules);
        for (const auto& k : kinds)
            b.Int(static_cast<int>(k.atoms.size()));
        for (const auto& k : kinds)
            b.Int(static_cast<int>(k.bonds.size()));
        for (const auto& k : kinds)
            b.Int(k.distinct >= 0 ? k.distinct : Distinct(k));
        b.End();
        b.Begin("H9");
        if (!atomKindNumbers.empty())
            for (int v : atomKindNumbers)
                b.Int(v);
        else
            for (const auto& k : kinds)
                for (std::size_t a = 0; a < k.atoms.size(); ++a)
                    b.Int(static_cast<int>(1 + a));
        for (const auto& k : kinds)
            for (const auto& a : k.atoms)
                b.Text(a, 4);
        for (const auto& k : kinds)
            for (float m : k.masses)
                b.Float(m);
        for (const auto& k : kinds)
            for (float q : k.charges)
                b.Float(q);
        b.End();
        std::size_t bondCount = 0;
        for (const auto& k : kinds)
            bondCount += k.bonds.size();
        if (bondCount > 0) {
            b.Begin("H10");
            for (const auto& k : kinds)
                for (const auto& bond : k.bonds)
                    b.Int(bond[0]);
            for (const auto& k : kinds)
                for (const auto& bond : k.bonds)
                    b.Int(bond[1]);
            for (const auto& k : kinds)
                for (const auto& t : k.bondTypes)
                    b.Text(t, 4);
            b.End();
        }
        b.Begin("H11");
        for (const auto* v : {&initX, &initY, &initZ})
            for (float c : *v)
                b.Float(c);
        b.End();
        b.Begin("H12");
        for (float c : cell)
            b.Float(c);
        b.End();
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const Step& st = steps[s];
            const std::string p = "S" + std::to_string(s) + ".";
            if (ne > 0) {
                b.Begin(p + "S1");
                for (int i = 0; i < ne; ++i)
                    b.Float(i < static_cast<int>(st.monitor.size()) ? st.monitor[std::size_t(i)] : 0.0f);
                b.End();
            }
            if (nx > 0) {
                b.Begin(p + "S2");
                for (int i = 0; i < nx; ++i)
                    b.Float(i < static_cast<int>(st.extra.size()) ? st.extra[std::size_t(i)] : 0.0f);
                b.End();
            }
            if (ny > 0) {
                b.Begin(p + "S3");
                for (int i = 0; i < ny; ++i)
                    b.Int(i);
                b.End();
            }
            b.Begin(p + "S4");
            for (float c : st.cell)
                b.Float(c);
            b.End();
            if (changingCount) {
                b.Begin(p + "S5");
                b.Int(st.atoms);
                b.End();
                b.Begin(p + "S6");
                for (int m : st.molecules)
                    b.Int(m);
                b.End();
            }
            b.Begin(p + "S7");
            for (const auto* v : {&st.x, &st.y, &st.z})
                for (float c : *v)
                    b.Float(c);
            b.End();
            b.Begin(p + "S8");
            for (const auto* v : {&st.vx, &st.vy, &st.vz})
                for (float c : *v)
                    b.Float(c);
            b.End();
            b.Begin(p + "S9");
            for (float c : st.e)
                b.Float(c);
            b.End();
            for (int r = 3; r < nz; ++r) {
                b.Begin(p + "S10." + std::to_string(r));
                b.Int(r);
                b.Int(r);
                b.End();
            }
        }
        return b;
    }

    static int Distinct(const Kind& k)
    {
        std::vector<std::string> seen;
        for (const auto& a : k.atoms) {
            bool found = false;
            for (const auto& s : seen)
                found = found || s == a;
            if (!found)
                seen.push_back(a);
        }
        return static_cast<int>(seen.size());
    }
};

// Per-atom arrays of n atoms whose values tell atom and step apart.
inline Step MakeStep(int step, int n)
{
    Step s;
    for (int i = 0; i < 21; ++i)
        s.monitor.push_back(static_cast<float>(step * 100 + i));
    for (int i = 0; i < 6; ++i)
        s.extra.push_back(static_cast<float>(step * 10 + i) + 0.5f);
    s.cell = {10.0f + static_cast<float>(step), 0, 0, 0, 11, 0, 0, 0, 12};
    s.atoms = n;
    for (int i = 0; i < n; ++i) {
        s.x.push_back(0.01f * static_cast<float>(step) + 0.001f * static_cast<float>(i));
        s.y.push_back(-0.2f + 0.001f * static_cast<float>(i));
        s.z.push_back(0.3f);
        s.vx.push_back(0.001f * static_cast<float>(step));
        s.vy.push_back(0.0f);
        s.vz.push_back(0.002f);
        s.e.push_back(-1e-7f * static_cast<float>(i + 1));
    }
    return s;
}

// Two kinds: a bonded three-atom "Water" (2 molecules) and an unbonded
// two-element "Salt" (2 molecules); 10 atoms in all.
inline File TwoKindFile(int storedSteps)
{
    File f;
    Kind water;
    water.name = "Water";
    water.value = 5;
    water.molecules = 2;
    water.atoms = {"O", "H", "H"};
    water.masses = {15.999f, 1.008f, 1.008f};
    water.charges = {-0.8f, 0.4f, 0.4f};
    water.bonds = {{1, 2}, {1, 3}};
    water.bondTypes = {"1", "1"};
    Kind salt;
    salt.name = "Salt";
    salt.value = 6;
    salt.molecules = 2;
    salt.atoms = {"Na", "Cl"};
    salt.masses = {22.99f, 35.45f};
    salt.charges = {1.0f, -1.0f};
    f.kinds = {water, salt};
    const int n = f.AtomCount();
    for (int i = 0; i < n; ++i) {
        f.initX.push_back(0.01f * static_cast<float>(i));
        f.initY.push_back(0.02f * static_cast<float>(i));
        f.initZ.push_back(-0.01f * static_cast<float>(i));
    }
    f.n = storedSteps;
    f.f = 1;
    f.l = storedSteps;
    f.interval = 1;
    for (int s = 1; s <= storedSteps; ++s)
        f.steps.push_back(MakeStep(s, n));
    return f;
}

} // namespace sim_fixture
