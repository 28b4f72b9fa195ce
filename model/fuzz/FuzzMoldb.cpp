// Fuzz target of the molecular database reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolecule.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolecule model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadMoldb(fs); }, [&](FileStream& fs) { model.WriteMoldb(fs); });
}
