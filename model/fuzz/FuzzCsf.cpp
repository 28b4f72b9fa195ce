// Fuzz target of the CSF reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolecule.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolecule model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadCsf(fs, 1); }, [&](FileStream& fs) { model.WriteCsf(fs); });
}
