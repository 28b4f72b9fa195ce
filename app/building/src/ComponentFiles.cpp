/*
 * Loads a molecule or a crystal from a structure file. The bytes are read into memory first and
 * parsed from there into a temporary object, and the caller's object is assigned only after
 * success. The file's extension, not its content, selects the reader for molecules.
 */
#include "VeltBuilding/ComponentFiles.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/StructureFiles.h"
#include "platform/File.h"

#include <algorithm>
#include <cctype>
#include <sstream>

using velt::base::FileStream;
using velt::base::FsException;

namespace velt::building {

namespace {

bool IsSampleFile(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // The unsigned char parameter matters because tolower is undefined for negative char values,
    // which bytes above 127 may be.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".csf";
}

// Reads the whole file at path with read into a fresh object, then moves
// it to out; a file that does not open or read whole leaves out alone.
template <class T, class Read>
bool ReadWhole(const std::string& path, T& out, Read read)
{
    std::string bytes;
    if (!velt::db::ReadStructureFile(platform::ToNativePath(path), bytes))
        return false;
    T fresh;
    try {
        std::stringstream text(bytes);
        FileStream fs(&text, 512);
        read(fresh, fs);
    } catch (const FsException&) {
        return false;
    }
    out = fresh;
    return true;
}

} // namespace

// The title names the molecule only for .csf files; from other files it keeps what ReadMoldb gave
// it. Centring and resetting the angles happen on the local object, so the caller's molecule
// changes in one step at the end.
bool LoadComponentMolecule(const std::string& path, const std::string& title, velt::db::KesDbMolecule& molecule)
{
    velt::db::KesDbMolecule read;
    const bool sample = IsSampleFile(path);
    if (!ReadWhole(path, read, [&](velt::db::KesDbMolecule& m, FileStream& fs) {
            if (sample) {
                m.ReadCsf(fs, 0);
                m.SetName(title.c_str());
            } else {
                m.ReadMoldb(fs);
            }
        }))
        return false;
    read.AtZero();
    read.SetEulerAngle(0.0, 0.0, 0.0);
    molecule = read;
    return true;
}

// Unlike CellTemplate::Read, this leaves crystal untouched on failure and does not regroup the
// molecules by kind.
bool LoadCrystalFile(const std::string& path, velt::db::KesDbMolCrystal& crystal)
{
    return ReadWhole(path, crystal, [](velt::db::KesDbMolCrystal& c, FileStream& fs) { c.ReadBdl(fs); });
}

} // namespace velt::building
