// Fuzz target of the clipboard readers: the first byte picks the format, the
// rest is the block as another program might offer it. A block that reads
// is put back and read again. Nothing may throw.
#include <cstddef>
#include <cstdint>

#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/UDataTransEx.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TblAtom::Reset();
    UDataTransEx::Init();
    using UD = UDataTransEx;
    const auto format = static_cast<UD::UDFORMAT>(data[0] % UD::UD_COUNT);
    platform::DataPackage in;
    in.SetData(UD::GetCbFormId(format), reinterpret_cast<const char*>(data + 1), size - 1);

    UDataTransEx ux;
    platform::DataPackage out;
    Vertex3D centre;
    switch (format) {
    case UD::UD_ATOM: {
        KesDbAtomV atom;
        if (ux.GetData(&in, &atom, format) && ux.SetData(&out, &atom))
            ux.GetData(&out, &atom, format);
        break;
    }
    case UD::UD_MOLECULE: {
        KesDbMolecule molecule;
        if (ux.GetData(&in, &molecule, &centre, format) && ux.SetData(&out, &molecule, centre))
            ux.GetData(&out, &molecule, &centre, format);
        break;
    }
    case UD::UD_MOLCRYSTAL: {
        KesDbMolCrystal crystal;
        if (ux.GetData(&in, &crystal, &centre, format) && ux.SetData(&out, &crystal, centre))
            ux.GetData(&out, &crystal, &centre, format);
        break;
    }
    case UD::UD_TIME: {
        std::int64_t stamp = 0;
        ux.GetTime(&in, stamp);
        break;
    }
    default: {
        KesDbMolecule molecule;
        if (ux.GetData(&in, &molecule, &centre, 1, format) && ux.SetData(&out, &molecule, centre))
            ux.GetData(&out, &molecule, &centre, 0, UD::UD_MDLCT);
        break;
    }
    }
    return 0;
}
