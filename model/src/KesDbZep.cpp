#include "VeltDB/KesDbZep.h"

namespace velt::db {

KesDbZep::KesDbZep() : m_spOrigin(0, 0, 0)
{
}

KesDbZep::KesDbZep(const KesDbZep& other) : KesDbMolCrystal()
{
    *this = other;
}

KesDbZep& KesDbZep::operator=(const KesDbZep& other)
{
    if (this == &other)
        return *this;
    m_spOrigin = other.m_spOrigin;
    m_spExtentX = other.m_spExtentX;
    m_spExtentY = other.m_spExtentY;
    m_spSupply = other.m_spSupply;
    KesDbMolCrystal::operator=(other);
    return *this;
}

DbComp* KesDbZep::Copy() const
{
    return new KesDbZep(*this);
}

} // namespace velt::db
