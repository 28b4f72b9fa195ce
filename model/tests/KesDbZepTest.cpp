#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbZep.h"

#include <gtest/gtest.h>
#include <memory>

using namespace velt::base;
using namespace velt::db;

TEST(KesDbZep, NewSystemHasUnitExtentsAndZeroOrigin)
{
    KesDbZep z;
    EXPECT_EQ(z.m_spExtentX, 1.0);
    EXPECT_EQ(z.m_spExtentY, 1.0);
    EXPECT_EQ(z.m_spOrigin.x + z.m_spOrigin.y + z.m_spOrigin.z, 0.0);
}

TEST(KesDbZep, CopyIsDeepIncludingTheSupplyCrystal)
{
    KesDbZep z;
    z.m_spExtentX = 0.5;
    z.m_spOrigin = Vertex3D(0.1, 0.2, 0.3);
    z.m_spSupply.m_strTitle = "supply";
    z.m_spSupply.Append(new KesDbMolecule("Water"));
    std::unique_ptr<DbComp> copy(z.Copy());
    auto* c = dynamic_cast<KesDbZep*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_spExtentX, 0.5);
    EXPECT_EQ(c->m_spOrigin.y, 0.2);
    EXPECT_EQ(c->m_spSupply.m_strTitle, "supply");
    ASSERT_EQ(c->m_spSupply.GetCount(), 1);
    c->m_spSupply.Append(new KesDbMolecule("Extra"));
    c->m_spSupply.GetAt(0)->SetName("Changed");
    EXPECT_EQ(z.m_spSupply.GetCount(), 1);
    EXPECT_EQ(z.m_spSupply.GetAt(0)->GetName(), "Water");
}
