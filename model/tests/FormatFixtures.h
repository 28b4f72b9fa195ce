#pragma once
// Helpers of the structure format tests: texts written to and read from
// in-memory streams, and small molecules.
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"

namespace format_test {

constexpr int kLineLength = 1024;

inline std::string WriteText(const std::function<void(velt::base::FileStream&)>& write)
{
    std::stringstream ss;
    {
        velt::base::FileStream fs(&ss, kLineLength);
        write(fs);
    }
    return ss.str();
}

inline void ReadText(const std::string& text, const std::function<void(velt::base::FileStream&)>& read)
{
    std::stringstream ss(text);
    velt::base::FileStream fs(&ss, kLineLength);
    read(fs);
}

// The cause of the FsException that read throws on text; 0 when it throws
// nothing. Any other exception fails the test.
inline int ReadCause(const std::string& text, const std::function<void(velt::base::FileStream&)>& read)
{
    try {
        ReadText(text, read);
    } catch (const velt::base::FsException& e) {
        return e.cause;
    }
    return 0;
}

// The same through a C file (lines longer than the buffer come in pieces).
inline int ReadCauseFromFile(const std::string& text, const std::function<void(velt::base::FileStream&)>& read)
{
    std::string bytes = text;
    FILE* f = fmemopen(bytes.data(), bytes.size(), "r");
    if (!f)
        return -1;
    int cause = 0;
    try {
        velt::base::FileStream fs(f, kLineLength);
        read(fs);
    } catch (const velt::base::FsException& e) {
        cause = e.cause;
    }
    fclose(f);
    return cause;
}

inline std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline velt::db::KesDbAtomV* Atom(const char* name, double x, double y, double z, double mass = 12.011,
                                  double charge = 0.0)
{
    return new velt::db::KesDbAtomV(name, velt::base::Vertex3D(x, y, z), mass, charge, 0.5);
}

// Benzene in the xy plane with C–C 1.39 Å (para 2.78 Å), carbons 1 … 6 around
// the ring, hydrogens 7 … 12. Kekulé bonds alternate "1 ", "2 " from 1–2 on,
// each with the smaller atom number first; otherwise the ring is "AR" with
// the bonds 1–2, …, 5–6, 6–1.
inline velt::db::KesDbMolecule Benzene(bool kekule, bool hydrogens = true)
{
    velt::db::KesDbMolecule m("Benzene");
    for (int i = 0; i < 6; ++i) {
        const double t = i * M_PI / 3.0;
        m.AppendAtom(Atom("C   ", 1.39 * std::cos(t), 1.39 * std::sin(t), 0.0, 12.011, -0.115));
    }
    if (hydrogens)
        for (int i = 0; i < 6; ++i) {
            const double t = i * M_PI / 3.0;
            m.AppendAtom(Atom("H   ", 2.47 * std::cos(t), 2.47 * std::sin(t), 0.0, 1.008, 0.115));
        }
    for (int i = 1; i <= 6; ++i) {
        const int j = i % 6 + 1;
        if (kekule)
            m.AppendBond(new velt::db::DbBondV(i % 2 ? "1 " : "2 ", std::min(i, j), std::max(i, j)));
        else
            m.AppendBond(new velt::db::DbBondV("AR", i, j));
    }
    if (hydrogens)
        for (int i = 1; i <= 6; ++i)
            m.AppendBond(new velt::db::DbBondV("1 ", i, i + 6));
    m.UpdateAtomTypeList();
    m.UpdateBondTypeList();
    return m;
}

} // namespace format_test
