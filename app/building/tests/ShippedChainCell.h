// Builds an amorphous cell of shipped polymer chains as the wizard does.
#pragma once

#include "VeltBuilding/AmorphousCell.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace building_test {

// count chains of the shipped chain at density (g/cm³), built by cell in
// env's folders; a failure fails the calling test (ASSERT_NO_FATAL_FAILURE).
inline void BuildShippedChainCell(testing_support::TempEnvironment& env, const std::string& chain,
                                  const std::string& count, double density, velt::building::AmorphousCell& cell,
                                  velt::db::KesDbMolCrystal& built)
{
    using velt::building::AmorphousCell;
    const std::string polymer = std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer";
    cell.density = density;
    velt::building::PolymerKind kind;
    ASSERT_TRUE(velt::building::LoadComponentMolecule(velt::building::ComponentFilePath(polymer, chain, ".mol"), chain,
                                                      kind.molecule));
    kind.folder = polymer;
    kind.name = chain;
    kind.count = count;
    cell.kinds.push_back(kind);
    ASSERT_EQ(cell.Prepare(env.Path("work"), env.Path("program")), AmorphousCell::kDone);
    ASSERT_EQ(cell.Run(), AmorphousCell::kDone) << cell.BuilderCode();
    ASSERT_EQ(cell.ReadResult(built), AmorphousCell::kDone);
}

} // namespace building_test
