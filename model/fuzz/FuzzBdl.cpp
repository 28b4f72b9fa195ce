// Fuzz target of the BDL reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolCrystal.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolCrystal model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadBdl(fs); }, [&](FileStream& fs) { model.WriteBdl(fs, -2); });
}
