#include "VeltDB/KesDbCrystal.h"

#include "FormatLines.h"
#include "VeltBS/FileStream.h"

using namespace velt::base;

namespace velt::db {

KesDbCrystal::KesDbCrystal() : m_strTitle(formats::kCrystalTitle), m_strMaker(formats::kMaker), m_strKind("Crystal")
{
}

KesDbCrystal::KesDbCrystal(const KesDbCrystal& other) : DbCrystal(other)
{
    m_strTitle = other.m_strTitle;
    m_strMaker = other.m_strMaker;
    m_strKind = other.m_strKind;
}

KesDbCrystal& KesDbCrystal::operator=(const KesDbCrystal& other)
{
    if (this == &other)
        return *this;
    m_strTitle = other.m_strTitle;
    m_strMaker = other.m_strMaker;
    m_strKind = other.m_strKind;
    DbCrystal::operator=(other);
    return *this;
}

DbComp* KesDbCrystal::Copy() const
{
    KesDbCrystal* c = new KesDbCrystal;
    *c = *this;
    return c;
}

void KesDbCrystal::ReadCrydb(FileStream& fs)
{
    ClearAtom();
    m_strTitle = formats::ReadHeaderLine(fs, 80);
    m_strMaker = formats::ReadHeaderLine(fs, 30);
    m_strKind = formats::ReadHeaderLine(fs, 80);
    fs.ReadLine();
    fs >> a >> b >> c >> alpha >> beta >> gamma;
    fs.ReadLine();

    CString crystalName;
    int n = 0;
    formats::ReadNamedLine(fs, 0, 5, crystalName, &n, 1);
    SetName(crystalName);
    formats::CheckCount(n);
    for (int i = 0; i < n; ++i)
        formats::ReadIndexedAtom(fs, *this);
    UpdateAtomTypeList();
}

void KesDbCrystal::WriteCrydb(FileStream& fs) const
{
    fs.WriteLine("%s", m_strTitle.GetString());
    fs.WriteLine("%s", m_strMaker.GetString());
    fs.WriteLine("%s", m_strKind.GetString());
    fs.WriteLine("%10.4f %10.4f %10.4f %10.4f %10.4f %10.4f", a, b, c, alpha, beta, gamma);
    fs.WriteLine("%4d", 1);
    const std::vector<CString> names = formats::DistinctAtomNames(*this);
    fs.WriteLine("%s   %4d   %4d   %4d   %4d   %4d", name.GetString(), GetAtomCount(), 0,
                 static_cast<int>(names.size()), 1, 200);
    formats::WriteIndexedAtoms(fs, *this, names);
}

} // namespace velt::db
