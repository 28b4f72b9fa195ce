#pragma once
// A temporary environment with Common and Personal potential-library roots.
#include "VeltDB/KesEnv.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ff_test {

// The potential libraries the build ships.
inline const std::string kShippedPotLib = VELT_SHIPPED_POTLIB;

class PotLibRootsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velt::db::KesEnv::ResetToDefaults();
        common = env.Path("common/PotLib");
        personal = env.Path("home/PotLib");
        std::filesystem::create_directories(common);
        velt::db::KesEnv::SetDir(5, common.c_str());
        velt::db::KesEnv::SetDir(17, personal.c_str());
    }
    void TearDown() override { velt::db::KesEnv::ResetToDefaults(); }

    testing_support::TempEnvironment env;
    std::string common, personal;
};

} // namespace ff_test
