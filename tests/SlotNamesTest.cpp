/*
 * Pins the exact strings that `slotName` and `moviePaths` build, since a name or path that is off
 * by one letter would find nothing. Each role is tried on slots 1, 2 and 6, because slot 1 is
 * where the numbering rules differ.
 */
#include "page/SlotNames.h"
#include "page/MoviePaths.h"

#include <gtest/gtest.h>

using namespace tulvaro;

TEST(SlotNames, FollowTheNumberingRuleOfEachRole) {
    struct Case {
        SlotRole role;
        const char* slot1;
        const char* slot2;
        const char* slot6;
    };
    // Two rules are at work. The first six roles and `DownloadButtonHandler` number every slot,
    // giving "h1" and "h2"; the others leave slot 1 bare, giving "clickM" and then "clickM2". The
    // Low handlers differ from the High ones by a doubled last letter.
    const Case cases[] = {
        {SlotRole::HighButton, "h1", "h2", "h6"},
        {SlotRole::LowButton, "l1", "l2", "l6"},
        {SlotRole::DownloadButton, "dl1", "dl2", "dl6"},
        {SlotRole::Mark, "check1", "check2", "check6"},
        {SlotRole::BusyIndicator, "loading1", "loading2", "loading6"},
        {SlotRole::PercentText, "status1", "status2", "status6"},
        {SlotRole::DownloadButtonHandler, "showQuality1", "showQuality2", "showQuality6"},
        {SlotRole::MovieContainer, "mc", "mc2", "mc6"},
        {SlotRole::HighButtonHandler, "clickM", "clickM2", "clickM6"},
        {SlotRole::LowButtonHandler, "clickMM", "clickMM2", "clickMM6"},
        {SlotRole::HighProgressHandler, "onProgress", "onProgress2", "onProgress6"},
        {SlotRole::LowProgressHandler, "onProgresss", "onProgresss2", "onProgresss6"},
        {SlotRole::HighReachabilityHandler, "netConnectivity", "netConnectivity2", "netConnectivity6"},
        {SlotRole::LowReachabilityHandler, "netConnectivityy", "netConnectivityy2", "netConnectivityy6"},
        {SlotRole::HighCompletionHandler, "complete_handler", "complete_handler2", "complete_handler6"},
        {SlotRole::LowCompletionHandler, "complete_handlerr", "complete_handlerr2", "complete_handlerr6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot1);
        EXPECT_EQ(slotName(c.role, 1), c.slot1);
        EXPECT_EQ(slotName(c.role, 2), c.slot2);
        EXPECT_EQ(slotName(c.role, 6), c.slot6);
    }
}

TEST(MoviePaths, AllFivePlacesNameTheOneFile) {
    auto paths = moviePaths("http://content.example", "Aqsa", "Aqsaa_001.swf");
    EXPECT_EQ(paths.downloadHigh, "http://content.example/Tulvaro/High/Aqsa/Aqsaa_001.swf");
    EXPECT_EQ(paths.downloadLow, "http://content.example/Tulvaro/Low/Aqsa/Aqsaa_001.swf");
    EXPECT_EQ(paths.download(Quality::Low), paths.downloadLow);
    // The saved path has no quality folder, so the High and Low downloads of a movie share one
    // file. Both lookups put a storage root before this same relative path.
    EXPECT_EQ(paths.saveRelative, "Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");
    EXPECT_EQ(paths.firstLookup, "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");
    EXPECT_EQ(paths.secondLookup, "/storage/sdcard0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");
}
