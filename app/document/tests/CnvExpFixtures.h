#pragma once
// Hand-built MD input documents (.zep bytes) and a walker over the framed
// records of an engine input (.exp), for the converter's tests.
#include "VeltBS/ByteCodec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cnvexp_test {

// Big-endian fields, as the .zep and .exp store them.
class Bytes {
public:
    Bytes& Int(std::int32_t v)
    {
        // The string grows first, and then its last four bytes are overwritten.
        s.resize(s.size() + 4);
        velt::base::StoreBigInt(s.data() + s.size() - 4, v);
        return *this;
    }
    Bytes& Double(double v)
    {
        s.resize(s.size() + 8);
        velt::base::StoreBigDouble(s.data() + s.size() - 8, v);
        return *this;
    }
    Bytes& Chars(const std::string& text, std::size_t width)
    {
        // Longer text is cut and shorter text filled with zero bytes; text of exactly the width
        // gets no terminator.
        std::string t = text.substr(0, width);
        t.resize(width, '\0');
        s += t;
        return *this;
    }
    std::string s;
};

inline std::int32_t IntAt(const std::string& b, std::size_t at)
{
    return velt::base::PeekInt(b, at);
}
inline double DoubleAt(const std::string& b, std::size_t at)
{
    return velt::base::PeekDouble(b, at);
}

// One framed record of an .exp: where it starts and its data.
struct Record {
    std::size_t offset = 0;
    std::int32_t length = 0;
    std::string data;
    bool framed = false; // the closing length word matched

    std::int32_t I(std::size_t at) const { return IntAt(data, at); }
    double D(std::size_t at) const { return DoubleAt(data, at); }
};

// Splits the framed part of an .exp; `count` records, then the tail.
inline std::vector<Record> SplitRecords(const std::string& exp, std::size_t count, std::string* tail = nullptr)
{
    std::vector<Record> out;
    std::size_t pos = 0;
    // A record is its length word, the data and the length word again, 8 bytes more than the data.
    // The loop ends early when the bytes left cannot hold a length word or the record it
    // announces, so callers check how many records they got.
    while (out.size() < count && pos + 4 <= exp.size()) {
        Record r;
        r.offset = pos;
        r.length = IntAt(exp, pos);
        // The test for a negative length comes first, because the cast would turn -1 into a huge
        // unsigned number.
        if (r.length < 0 || pos + 8 + static_cast<std::size_t>(r.length) > exp.size())
            break;
        r.data = exp.substr(pos + 4, static_cast<std::size_t>(r.length));
        // A wrong closing word does not stop the walk; it is left for the test to check through
        // framed.
        r.framed = IntAt(exp, pos + 4 + static_cast<std::size_t>(r.length)) == r.length;
        pos += 8 + static_cast<std::size_t>(r.length);
        out.push_back(r);
    }
    // The tail begins after the last record taken, so after an early stop it also holds the bytes
    // that could not be split.
    if (tail)
        *tail = exp.substr(pos);
    return out;
}

struct Stage {
    std::int32_t steps;
    double value;
};

struct Atom {
    std::int32_t kind;
    std::string name;
    double mass, charge, x, y, z;
};

struct Bond {
    std::int32_t a, b;
    std::string type;
};

// Atom numbers from 1 within the molecule, 0 where the row has no such partner: in the fixtures
// the first atom has none, the second a bond partner, the third also an angle partner.
struct Zmat {
    std::int32_t bondRef, angleRef, torsionRef;
};

// flag, v1 and v2 reach the file only from magic 0xcdb0b3b8 on.
struct Place {
    std::string name;
    double x, y, z;
    std::int32_t flag = 0;
    std::array<double, 3> v1 {}, v2 {};
};

// For a valid file atomRecs holds atoms x templates records, bondRecs as many as bonds, and places
// molecules x atoms. Build takes the Z-matrix names and the closing charges from atomRecs by
// index, so that list must reach at least as far as zmat and atoms do.
struct MolType {
    std::string name;
    std::int32_t molecules, atoms, bonds, atomKinds, templates;
    std::vector<Atom> atomRecs;
    std::vector<Bond> bondRecs;
    std::vector<Zmat> zmat;
    std::vector<Place> places;
};

// id is the kind of a FuncSpec. With switch2 at 0 the function is left out for this entry.
struct EntryTerm {
    std::int32_t id, switch1, switch2;
};

// For the entry inside a molecule, kind is the constraint method: 0 none, 1 bonds, 2 or 3
// Z-matrix. A word of 0 makes the written method 2. The engine input gets value1 and value2
// divided by 100.
struct Entry {
    std::int32_t kind = 0;
    double cutoff = 5.0;
    std::int32_t word = 1;
    double value1 = 100.0, value2 = 100.0;
    std::vector<EntryTerm> terms;
};

// params go into the file only with flag 1; a term with another flag keeps its atoms but has no
// parameter bytes.
struct TermSpec {
    std::vector<std::int32_t> atoms;
    std::int32_t flag;
    std::vector<double> params;
};

// id counts the entries of the tree's own sort from 0: with the entries intra, W-W, Ar-Ar and
// W-Ar, group 2 of tree 2 belongs to W-Ar.
struct GroupSpec {
    std::int32_t id;
    std::vector<TermSpec> terms;
};

struct FuncSpec {
    std::int32_t kind;
    std::string formula;
    std::int32_t atomCount, paramCount;
    std::vector<GroupSpec> groups;
};

struct SpRec {
    double value;
    std::int32_t i1, i2, i3;
    std::vector<std::pair<std::int32_t, std::int32_t>> items;
    std::array<double, 3> angles;
};

// An MD input document laid out field by field as the document writes it.
// The defaults are a new document's values; the system is empty.
struct ZepFixture {
    // Build compares this number: the second entry value and the long placements start at
    // 0xcdb0b3b8, the 256-byte title at 0xcdb0b3ba, while 0xcdb0b3b9 and 0xcdb0b3bb add the supply
    // block.
    std::uint32_t magic = 0xcdb0b3ba;
    std::string previousRun;
    std::string date = "12142026"; // month, day, year
    std::string comment1 = "argon pair";
    std::string comment2 = "two atoms in a cubic cell";
    std::int32_t continuation = 0, total = 1000, first = 10, last = 1000, interval = 10;
    double timeStep = 0.1;
    std::int32_t reserved = 0, ensemble = 2;
    std::int32_t tempOn = 0, secondOn = 0;
    double temperature = 298.0;
    std::int32_t k1 = 0;
    std::vector<Stage> stages1;
    double secondStart = 10.0;
    std::int32_t k2 = 0;
    std::vector<Stage> stages2;
    std::int32_t cellVersion = 1;
    double alpha = 90.0, beta = 90.0, gamma = 90.0, a = 10.0, b = 10.0, c = 10.0;
    std::int32_t na = 1, nb = 1, nc = 1;
    std::int32_t atomKindTotal = 0;
    std::vector<MolType> types;
    std::vector<SpRec> sp;
    std::array<double, 5> spValues {0.0, 0.0, 2.0, 1.0, 1.0};
    std::int32_t optionWord1 = 0;
    std::array<std::int32_t, 128> intOptions {};
    std::array<double, 128> doubleOptions {};
    std::int32_t optionWord3 = 0, optionWord4 = 0, optionWord5 = 1000;
    double optionValue9 = 1.0, optionValue11 = 1e-5; // option values 19 and 31
    double interCutoff = 5.0;
    std::int32_t headerWord = 1;
    double headerValue = 1.0;
    std::vector<Entry> entries;
    std::vector<FuncSpec> tree1, tree2;
    std::string trailing; // bytes after the charges

    ZepFixture()
    {
        // A new document's option blocks 2 and 3.
        const std::int32_t block2[18] = {0, 1, 1, 0, 0, 10, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 18; ++i)
            intOptions[static_cast<std::size_t>(i)] = block2[i];
        doubleOptions[1] = 1.5;
    }

    std::int32_t PlacementCount() const
    {
        std::int32_t n = 0;
        for (const auto& t : types)
            n += static_cast<std::int32_t>(t.places.size());
        return n;
    }

    // Option block 1 after option word 1, new-document values.
    void OptionBlock1(Bytes& o) const
    {
        // 20 ints and 22 doubles, 256 bytes in all. The fields have no marks of their own, so one
        // added or dropped here shifts whatever is read after it.
        o.Int(5).Double(0.01).Int(27).Double(1.0).Double(1.0).Double(1.0).Double(1.0).Int(1).Int(0);
        for (int i = 0; i < 9; ++i)
            o.Double(0.0);
        o.Double(optionValue9).Double(1e-10).Int(100).Double(1e-28).Int(100).Int(3).Int(1).Int(0).Int(0).Int(3);
        o.Double(3.6e20).Double(40.0).Double(optionValue11);
        o.Int(optionWord3).Int(optionWord4).Int(optionWord5).Int(10);
        o.Double(2.3).Double(3.0);
        for (int i = 0; i < 5; ++i)
            o.Int(1);
    }

    std::string Build() const
    {
        const bool v2 = magic >= 0xcdb0b3b8u;
        const bool isSp = magic == 0xcdb0b3b9u || magic == 0xcdb0b3bbu;
        const std::size_t title = magic >= 0xcdb0b3bau ? 256 : 20;
        Bytes o;
        // The second word is the file's length, which is not known until the end; 0 holds its
        // place.
        o.Int(static_cast<std::int32_t>(magic)).Int(0);
        o.Chars(previousRun, title).Chars(date, 8).Chars(comment1, 30).Chars(comment2, 80);
        o.Int(continuation).Int(total).Int(first).Int(last).Int(interval).Double(timeStep).Int(reserved).Int(ensemble);
        o.Int(tempOn).Int(secondOn);
        o.Double(temperature).Int(static_cast<std::int32_t>(stages1.size())).Int(k1);
        for (const auto& s : stages1)
            o.Int(s.steps).Double(s.value);
        o.Double(secondStart).Int(static_cast<std::int32_t>(stages2.size())).Int(k2);
        for (const auto& s : stages2)
            o.Int(s.steps).Double(s.value);
        o.Int(cellVersion).Double(alpha).Double(beta).Double(gamma).Double(a).Double(b).Double(c);
        o.Int(na).Int(nb).Int(nc).Int(PlacementCount()).Int(static_cast<std::int32_t>(types.size())).Int(atomKindTotal);
        for (const auto& t : types)
            o.Chars(t.name, 16).Int(t.molecules).Int(t.atoms).Int(t.bonds).Int(t.atomKinds).Int(t.templates);
        // The file goes by block, not by type: the heads of all types, then the atoms of all
        // types, and so on, so the loop over the types starts anew for each block.
        for (const auto& t : types)
            for (const auto& a : t.atomRecs)
                o.Int(a.kind).Chars(a.name, 4).Double(a.mass).Double(a.charge).Double(a.x).Double(a.y).Double(a.z);
        for (const auto& t : types)
            for (const auto& b : t.bondRecs)
                o.Int(b.a).Int(b.b).Chars(b.type, 2);
        for (const auto& t : types)
            for (std::size_t i = 0; i < t.zmat.size(); ++i)
                o.Chars(t.atomRecs[i].name, 4)
                    .Double(1.0)
                    .Int(t.zmat[i].bondRef)
                    .Double(90.0)
                    .Int(t.zmat[i].angleRef)
                    .Double(180.0)
                    .Int(t.zmat[i].torsionRef);
        for (const auto& t : types)
            for (const auto& p : t.places) {
                o.Chars(p.name, 4).Double(p.x).Double(p.y).Double(p.z);
                if (v2) {
                    o.Int(p.flag);
                    for (double v : p.v1)
                        o.Double(v);
                    for (double v : p.v2)
                        o.Double(v);
                }
            }
        if (isSp) {
            o.Int(static_cast<std::int32_t>(sp.size()));
            // The items follow after the last supply record, so a reader needs the item counts
            // from the records before it can divide them up.
            for (const auto& r : sp) {
                o.Double(r.value).Int(r.i1).Int(r.i2).Int(r.i3).Int(static_cast<std::int32_t>(r.items.size()));
                for (double a : r.angles)
                    o.Double(a);
            }
            for (const auto& r : sp)
                for (const auto& it : r.items)
                    o.Int(it.first).Int(it.second);
            for (double v : spValues)
                o.Double(v);
        }
        o.Int(optionWord1);
        OptionBlock1(o);
        for (auto v : intOptions)
            o.Int(v);
        for (auto v : doubleOptions)
            o.Double(v);
        o.Int(0).Double(interCutoff).Double(1e10).Double(100.0).Int(headerWord).Double(headerValue);
        o.Int(static_cast<std::int32_t>(entries.size()));
        for (const auto& e : entries) {
            o.Int(e.kind).Double(e.cutoff).Int(e.word).Double(e.value1);
            if (v2)
                o.Double(e.value2);
            o.Int(-1).Chars("", 20).Int(static_cast<std::int32_t>(e.terms.size()));
            for (const auto& t : e.terms)
                o.Chars("term", 30).Int(t.id).Int(t.switch1).Int(t.switch2);
        }
        for (const auto* tree : {&tree1, &tree2}) {
            // A tree begins with a word that tells whether it is there; after a 0 the next part
            // follows directly.
            o.Int(tree->empty() ? 0 : 1);
            if (tree->empty())
                continue;
            o.Int(7).Int(static_cast<std::int32_t>(tree->size()));
            for (const auto& f : *tree) {
                o.Int(f.kind).Chars("function", 30).Chars(f.formula, 80).Int(f.atomCount).Int(f.paramCount);
                for (int i = 0; i < f.paramCount; ++i)
                    o.Chars("p", 15);
                o.Int(static_cast<std::int32_t>(f.groups.size()));
                for (const auto& g : f.groups) {
                    o.Int(g.id).Int(static_cast<std::int32_t>(g.terms.size()));
                    for (const auto& t : g.terms) {
                        for (auto a : t.atoms)
                            o.Int(a);
                        o.Int(t.flag);
                        if (t.flag == 1)
                            for (double p : t.params)
                                o.Double(p);
                    }
                }
            }
        }
        // The charges come from the first template's records, which lead the list.
        for (const auto& t : types)
            for (std::int32_t i = 0; i < t.atoms; ++i)
                o.Double(t.atomRecs[static_cast<std::size_t>(i)].charge);
        o.s += trailing;
        // The length word holds the file size.
        Bytes len;
        len.Int(static_cast<std::int32_t>(o.s.size()));
        // Four bytes replace four at offset 4, so the size just measured, trailing bytes included,
        // stays right.
        o.s.replace(4, 4, len.s);
        return o.s;
    }
};

// Two argon atoms in a cubic 10 Å cell at fractional (0, 0, 0) and
// (0.5, 0.25, 0.75): one molecule type without bonds, one intermolecular
// entry with the cut-off 5.0 (half the cell width).
inline ZepFixture ArgonPair()
{
    ZepFixture z;
    MolType ar {"Ar", 1, 2, 0, 1, 1, {}, {}, {}, {}};
    ar.atomRecs = {{1, "Ar  ", 39.948, 0.0, 0.0, 0.0, 0.0}, {1, "Ar  ", 39.948, 0.0, 5.0, 2.5, 7.5}};
    // 5.0, 2.5 and 7.5 are 0.5, 0.25 and 0.75 of the cell width 10. Both atoms belong to a single
    // molecule, since molecules is 1 and atoms is 2.
    ar.places = {{"Ar  ", 0.0, 0.0, 0.0}, {"Ar  ", 5.0, 2.5, 7.5}};
    z.types.push_back(ar);
    z.atomKindTotal = 1;
    z.entries.push_back(Entry {});
    return z;
}

} // namespace cnvexp_test
