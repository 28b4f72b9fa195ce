// Fuzz target of the MDL molfile reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolecule.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolecule model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadMdl(fs, 1); }, [&](FileStream& fs) { model.WriteMdl(fs); });
}
