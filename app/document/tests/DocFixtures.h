#pragma once
// Small systems and helpers shared by the document tests.
#include "platform/Resources.h"
#include "testing/TestEnvironment.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"

#include <memory>
#include <string>

namespace doc_test {

// The main program's strings, from the source tree.
inline void LoadZepStrings()
{
    auto res = std::make_shared<platform::ResourceFile>();
    std::string error;
    if (!res->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang", &error))
        throw std::runtime_error(error);
    platform::SetCurrentResources(res);
}

inline KesDbAtomV* Atom(const char* name, double x, double y, double z, double mass, double charge)
{
    return new KesDbAtomV(name, Vertex3D(x, y, z), mass, charge, 0.5);
}

// A water molecule; positions in whatever frame the caller needs.
inline KesDbMolecule* Water(double x = 0.0, double y = 0.0, double z = 0.0, double scale = 1.0)
{
    auto* m = new KesDbMolecule("WAT");
    m->AppendAtom(Atom("O   ", x, y, z, 15.999, -0.82));
    m->AppendAtom(Atom("H   ", x + 0.0757 * scale, y + 0.0586 * scale, z, 1.008, 0.41));
    m->AppendAtom(Atom("H   ", x - 0.0757 * scale, y + 0.0586 * scale, z, 1.008, 0.41));
    m->AppendBond(new DbBondV("1 ", 1, 2));
    m->AppendBond(new DbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

// A 20 Å cubic cell holding n waters at distinct fractional positions.
inline void FillWaterSystem(KesDbMolCrystal& sys, int n)
{
    sys.a = sys.b = sys.c = 20.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    for (int i = 0; i < n; ++i)
        sys.AppendMol(Water(0.1 + 0.08 * i, 0.2 + 0.05 * i, 0.3 + 0.03 * (i % 7), 0.05));
    sys.UpdateMolTypeList();
}

// A molecule of one atom without bonds.
inline KesDbMolecule* Single(const char* kind, const char* atom, double x, double y, double z)
{
    auto* m = new KesDbMolecule(kind);
    m->AppendAtom(Atom(atom, x, y, z, 39.948, 0.0));
    m->UpdateAtomTypeList();
    return m;
}

// The head of a .zep as the chain and the merge read it: magic, length
// word, previous-run name in the title, some bytes after it.
inline std::string ZepHead(const std::string& previous, std::uint32_t magic = 0xcdb0b3ba)
{
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(magic >> shift);
    bytes += std::string(4, '\0');
    std::string title = previous;
    title.resize(static_cast<std::size_t>(MagicNo::GetFileTitleLength(static_cast<int>(magic))), '\0');
    return bytes + title + std::string(100, '\0');
}

} // namespace doc_test
