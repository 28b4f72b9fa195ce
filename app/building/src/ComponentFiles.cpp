#include "VeltBuilding/ComponentFiles.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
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
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".csf";
}

} // namespace

bool LoadComponentMolecule(const std::string& path, const std::string& title, velt::db::KesDbMolecule& molecule)
{
    std::string bytes;
    if (!platform::ReadWholeFile(platform::ToNativePath(path), bytes))
        return false;
    velt::db::KesDbMolecule read;
    try {
        std::stringstream text(bytes);
        FileStream fs(&text, 512);
        if (IsSampleFile(path)) {
            read.ReadCsf(fs, 0);
            read.SetName(title.c_str());
        } else {
            read.ReadMoldb(fs);
        }
    } catch (const FsException&) {
        return false;
    }
    read.AtZero();
    read.SetEulerAngle(0.0, 0.0, 0.0);
    molecule = read;
    return true;
}

bool LoadCrystalFile(const std::string& path, velt::db::KesDbMolCrystal& crystal)
{
    std::string bytes;
    if (!platform::ReadWholeFile(platform::ToNativePath(path), bytes))
        return false;
    velt::db::KesDbMolCrystal read;
    try {
        std::stringstream text(bytes);
        FileStream fs(&text, 512);
        read.ReadBdl(fs);
    } catch (const FsException&) {
        return false;
    }
    crystal = read;
    return true;
}

} // namespace velt::building
