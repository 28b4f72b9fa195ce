// Fuzz target of the molecule file read into a molecular crystal: the reader
// of .mol texts followed by the placing of the molecule in the cell.
#include "FuzzReader.h"
#include "VeltDB/KesDbMolCrystal.h"

using namespace velt::base;
using namespace velt::db;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    KesDbMolCrystal model;
    model.a = model.b = model.c = 20.0;
    return FuzzReader(
        data, size, [&](FileStream& fs) { model.ReadMoldb(fs); }, [&](FileStream& fs) { model.WriteBdl(fs, 2); });
}
