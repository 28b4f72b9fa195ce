#pragma once
// A user past the first start: the private folder made and registered, and
// the welcome dialog switched off, so that a test's start waits on no box.
#include "AppSettings.h"
#include "VeltDB/KesEnv.h"

namespace mainwin_test {

inline void FirstStartDone()
{
    velt::db::KesEnv::ReadSystem();
    velt::db::KesEnv::PreparePrivateEnv();
    velt::mainwin::AppProfile().WriteProfileInt(velt::mainwin::kSettings, velt::mainwin::kShowWelcome, 0);
}

} // namespace mainwin_test
