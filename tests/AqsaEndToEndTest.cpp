/*
 * Drives the app through one scripted run that downloads the first Aqsa movie, plays it and goes
 * back. The echo lines cut the output into sections, so each show is judged at its own moment
 * after the run has ended.
 */
#include "tests/support/AppHarness.h"

#include <gtest/gtest.h>

using namespace tulvaro;
using namespace tulvaro::test;

namespace {
const std::string save1 = "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf";
}

TEST(AqsaEndToEnd, DownloadStoreVerifyPlayAndBack) {
    AppHarness app;
    // The returned bytes are what the stored file must equal after the tap on h1.
    Bytes high = app.serveBoth("Aqsa", "Aqsaa_001.swf", 200000);
    // The first tap on h1 downloads and the second plays; the wait between them lets the download
    // finish.
    auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\n"
                                                         "tap h1\n"
                                                         "wait\n"
                                                         "echo --downloaded\n"
                                                         "show\n"
                                                         "tap h1\n"
                                                         "wait\n"
                                                         "frames 1\n"
                                                         "echo --playing\n"
                                                         "show\n"
                                                         "tap Symbol10_28/bb\n"
                                                         "frames 2\n"
                                                         "echo --back\n"
                                                         "show\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(app.stored(save1));
    EXPECT_EQ(app.read(save1), high);
    auto downloaded = section(run.out, "--downloaded");
    EXPECT_EQ(lineOf(downloaded, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
    EXPECT_EQ(lineOf(downloaded, "status1"), "status1 PercentText hidden text=\"100%\"");
    auto playing = section(run.out, "--playing");
    // Slot k plays on frame k + 2 and a page has slots + 2 frames, so 3/8 is slot 1 of six.
    EXPECT_NE(lineOf(playing, "Symbol10_28").find("frame=3/8 stopped"), std::string::npos) << playing;
    EXPECT_NE(lineOf(playing, "Movie").find("frame="), std::string::npos) << playing;
    auto back = section(run.out, "--back");
    EXPECT_NE(lineOf(back, "Symbol10_28").find("frame=2/8 stopped"), std::string::npos) << back;
    EXPECT_EQ(lineOf(back, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
}
