// Fuzz target of the crystal database reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbCrystal.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbCrystal model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadCrydb(fs); }, [&](FileStream& fs) { model.WriteCrydb(fs); });
}
