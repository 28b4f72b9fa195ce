#include "VeltDB/KesDbAtomV.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;

namespace velt::db {

DbComp* KesDbAtomV::Copy() const
{
    return new KesDbAtomV(*this);
}

void KesDbAtomV::ReadAtom(FileStream& fs)
{
    fs.ReadLine();
    FileStream::AtomType field;
    fs >> field;
    SetName(field);
    fs >> mass >> position.x >> position.y >> position.z >> charge;
    radius = TblAtom::GetRadius(TblAtom::FindRegIndex(name));
}

void KesDbAtomV::WriteAtom(FileStream& fs) const
{
    fs.WriteLine("%-4s %10.4f %10.4f %10.4f %10.4f %10.4f", name.GetString(), mass, position.x, position.y, position.z,
                 charge);
}

} // namespace velt::db
