// Fuzz target of the atom line.
#include "FuzzReader.h"
#include "VeltDB/KesDbAtomV.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbAtomV model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadAtom(fs); }, [&](FileStream& fs) { model.WriteAtom(fs); });
}
