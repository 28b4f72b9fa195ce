// The run request and its sending through the local-server layer.
#include "MdRunFixture.h"
#include "VeltMdRun/MdRunRequest.h"

#include <gtest/gtest.h>

namespace {

using velt::mainwin::MdRunRequest;

TEST(MdRunRequest, TextCarriesTheModeAndRefusesTabsAndLineBreaks)
{
    struct Case {
        const char* folder;
        const char* name;
        int mode;
        const char* text;
    };
    const Case cases[] = {
        {"/data/runs", "run1", MdRunRequest::kNormal, "/data/runs/run1"},
        {"/data/runs", "run1", MdRunRequest::kEstimate, "/data/runs/run1\t-E"},
        {"/data/runs", "run1", MdRunRequest::kCheck, "/data/runs/run1\t-C"},
        {"/data/my runs", "a b", MdRunRequest::kNormal, "/data/my runs/a b"},
        {"/data/runs", "run\t-E", MdRunRequest::kNormal, ""},
        {"/data/ru\tns", "run1", MdRunRequest::kNormal, ""},
        {"/data/runs", "run\n1", MdRunRequest::kNormal, ""},
        {"/data/r\rns", "run1", MdRunRequest::kNormal, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MdRunRequest::MakeText(c.folder, c.name, c.mode), c.text) << c.folder << " " << c.name;
}

TEST(MdRunRequest, SendsToANewObjectAndWaitsForTheRun)
{
    mdrun_test::RunFolder f;
    f.Script("run1 marker\nbad fail\n");
    std::unique_ptr<platform::LocalObject> object;
    EXPECT_EQ(MdRunRequest::Send((f.dir + "/run1").c_str(), false, object), MdRunRequest::kDone);
    EXPECT_TRUE(object) << "the object stays with the sender";
    EXPECT_TRUE(f.Exists("run1.sts")) << "the call returns after the run";
    EXPECT_EQ(MdRunRequest::Send((f.dir + "/bad").c_str(), false, object), MdRunRequest::kFailed);
    EXPECT_EQ(f.Requests(), (std::vector<std::string> {f.Request(f.dir + "/run1"), f.Request(f.dir + "/bad")}));

    EXPECT_EQ(MdRunRequest::Send((f.dir + "/run1").c_str(), true, object), MdRunRequest::kNoServer)
        << "no remote-execution server is registered";
    f.UseServer(f.env.Path("missing/Runwatch"));
    EXPECT_EQ(MdRunRequest::Send((f.dir + "/run1").c_str(), false, object), MdRunRequest::kNoServer);
    EXPECT_FALSE(object);
}

} // namespace
