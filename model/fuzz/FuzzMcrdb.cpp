// Fuzz target of the molecular crystal database reader.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolCrystal.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolCrystal model;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadMcrdb(fs); }, [&](FileStream& fs) { model.WriteMcrdb(fs); });
}
