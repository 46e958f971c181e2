/*
 * Runs the whole app on a script of taps, swipes and waits, then checks what it printed, what it
 * stored and what the test server was asked for. Device files and server answers are prepared
 * before run, because the script plays to its end inside that call. Trace lines start with "* "
 * and are counted by prefix, while show listings are read by object name. Where the page is shown
 * more than once, echo marks split the output into sections. A slot is judged by its button
 * frames, its loading indicator and whether its download button lists a tap handler.
 */
#include "tests/support/AppHarness.h"
#include "tests/support/OwnMounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace tulvaro;
using namespace tulvaro::test;

namespace {

// Pads the number to three digits: 1 gives Aqsaa_001.swf and 13 gives Aqsaa_013.swf. Device paths
// and server paths share this name.
std::string aqsaFile(int movie) {
    char name[32];
    std::snprintf(name, sizeof name, "Aqsaa_%03d.swf", movie);
    return name;
}
// The lookup path that is tried first, and also where a download is saved unless --user-dir says
// otherwise.
std::string firstPath(int movie) {
    return "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/" + aqsaFile(movie);
}
// The other lookup path; it matters when nothing stands at the first.
std::string secondPath(int movie) {
    return "/storage/sdcard0/Kalvex/Tulvaro/Aqsa/" + aqsaFile(movie);
}
// The quality appears in the server path but not in the device paths, so High and Low downloads of
// one movie end up in the same file.
std::string downloadPath(Quality quality, int movie) {
    return "/Tulvaro/" + std::string(qualityName(quality)) + "/Aqsa/" + aqsaFile(movie);
}

// The lines below the first line that starts with name, that is its subtree in a show listing.
std::string subtree(const std::string& listing, const std::string& name) {
    std::istringstream in(listing);
    std::string line, out;
    // npos means the named line has not been found yet; afterwards depth holds its indent.
    std::size_t depth = std::string::npos;
    while (std::getline(in, line)) {
        auto indent = line.find_first_not_of(' ');
        if (depth == std::string::npos) {
            // The space after the name is part of the match, so "mc" does not pick up "mc2".
            if (line.compare(indent, name.size() + 1, name + " ") == 0)
                depth = indent;
            // Skips the named line too, so the result holds only what lies beneath it.
            continue;
        }
        // A line indented no deeper than the name ends the subtree. With the name at indent 4,
        // lines at 6 and 8 are kept and the next one at 4 or 2 stops the loop.
        if (indent <= depth)
            break;
        out += line + "\n";
    }
    return out;
}

// Matches at the start of a line only. A short prefix covers a family: "* load bytes" counts
// successes and failures alike, so a count of zero rules out both.
std::size_t countLines(const std::string& out, const std::string& prefix) {
    std::size_t count = 0;
    for (const auto& line : traceLines(out))
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The slot is in its busy look: quality buttons idle, busy indicator shown.
void expectBusy(const std::string& listing, int k) {
    // Frame 2 is the idle look of both quality buttons; a High button in the play look would be on
    // frame 3 and fail here.
    auto n = std::to_string(k);
    EXPECT_TRUE(has(lineOf(listing, "h" + n), "frame=2/3")) << listing;
    EXPECT_TRUE(has(lineOf(listing, "l" + n), "frame=2/2")) << listing;
    EXPECT_FALSE(has(lineOf(listing, "loading" + n), "hidden")) << listing;
}

} // namespace

TEST(PageEndToEnd, ListShowsThePlayLookForEveryStoredSlotOnly) {
    // A full page and a sparse one, so that stored and unstored slots are also checked side by
    // side.
    const std::vector<std::vector<int>> storedSets = {{1, 2, 3, 4, 5, 6}, {2, 5}};
    for (const auto& storedSlots : storedSets) {
        AppHarness app;
        // Nothing is served in this test and no slot is tapped, so the look can depend only on a
        // file being present, not on its content.
        for (int k : storedSlots)
            app.store(firstPath(k), AppHarness::movieBytes(aqsaFile(k)));
        auto run = app.run(std::string(AppHarness::toMenu) + "show\n");
        ASSERT_EQ(run.status, 0) << run.err;
        for (int k = 1; k <= 6; ++k) {
            auto n = std::to_string(k);
            // Slot 1's handlers carry no number: clickM and clickMM for slot 1, clickM2 and
            // clickMM2 for slot 2.
            auto suffix = k == 1 ? std::string() : n;
            bool stored = std::find(storedSlots.begin(), storedSlots.end(), k) != storedSlots.end();
            SCOPED_TRACE("slot " + n + (stored ? " stored" : " not stored"));
            EXPECT_EQ(lineOf(run.out, "h" + n), "h" + n + " QualityButton frame=" + (stored ? "3" : "2") +
                                                    "/3 stopped taps=clickM" + suffix);
            // The Low button stays on frame 2 whether or not the movie is stored; only the High
            // button takes the play look.
            EXPECT_EQ(lineOf(run.out, "l" + n),
                      "l" + n + " QualityButton frame=2/2 stopped taps=clickMM" + suffix);
            // The play look hides the download button and the mark; they stay on the page.
            EXPECT_EQ(lineOf(run.out, "dl" + n),
                      "dl" + n + " DownloadButton" + (stored ? " hidden" : "") + " taps=showQuality" + n);
            EXPECT_EQ(lineOf(run.out, "check" + n),
                      "check" + n + " CheckMark frame=1/1 stopped" + (stored ? " hidden" : ""));
            EXPECT_TRUE(has(lineOf(run.out, "loading" + n), "hidden"));
        }
    }
}

TEST(PageEndToEnd, StoredMoviePlaysFromEitherLookupPathWhateverTheProbe) {
    struct Case {
        bool atSecondPath;
        TestServer::ProbeAnswer probe;
    };
    // The remaining pair, first path with the probe available, is covered by the tests that store
    // at firstPath and leave the probe answer alone.
    const Case cases[] = {
        {true, TestServer::ProbeAnswer::Ok},
        {false, TestServer::ProbeAnswer::Unavailable},
        {true, TestServer::ProbeAnswer::Unavailable},
    };
    for (const auto& c : cases) {
        bool available = c.probe == TestServer::ProbeAnswer::Ok;
        SCOPED_TRACE(std::string(c.atSecondPath ? "second path" : "first path") +
                     (available ? ", probe available" : ", probe unavailable"));
        AppHarness app;
        // serveBoth returns the High movie's bytes. Storing exactly these lets the file pass the
        // integrity check.
        Bytes movie = app.serveBoth("Aqsa", aqsaFile(1));
        app.store(c.atSecondPath ? secondPath(1) : firstPath(1), movie);
        app.server().setProbeAnswer(c.probe);
        // wait lets the probe answer arrive, and frames 1 then lets the page move to the movie's
        // frame before show lists it.
        auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countLines(run.out, "* probe " + app.server().url("/probe") +
                                          (available ? " available" : " unavailable")),
                  1u)
            << run.out;
        // Frame 2 is the list and slot k plays on frame k + 2, so slot 1 is on frame 3 and the six
        // slots make up the page's 8 frames.
        EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=3/8 stopped")) << run.out;
        EXPECT_TRUE(has(subtree(run.out, "mc"), "- Movie frame=")) << run.out;
        // The prefix leaves out the probe's own address and covers every movie path, whichever
        // quality.
        EXPECT_EQ(countLines(run.out, "* http GET " + app.server().url("/Tulvaro")), 0u);
    }
}

TEST(PageEndToEnd, MovieAtBothLookupPathsIsReadFromTheFirst) {
    struct Case {
        bool firstValid;
        bool plays;
    };
    // The lookup settles on a path because a file is there and checks the content afterwards. A
    // corrupt file at the first path therefore blocks a valid one at the second instead of falling
    // through to it.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.firstValid ? "first valid, second corrupt" : "first corrupt, second valid");
        AppHarness app;
        Bytes valid = app.serveBoth("Aqsa", aqsaFile(1));
        // Made from a different seed text, so its digest is not one the server lists for this
        // movie.
        Bytes corrupt = AppHarness::movieBytes("not the served movie");
        app.store(firstPath(1), c.firstValid ? valid : corrupt);
        app.store(secondPath(1), c.firstValid ? corrupt : valid);
        auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.plays) {
            EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=3/8 stopped")) << run.out;
            EXPECT_EQ(countLines(run.out, "* load bytes ok"), 1u);
        } else {
            // Refused: the page stays on its list with the slot busy, and nothing is loaded.
            EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=2/8 stopped")) << run.out;
            expectBusy(run.out, 1);
            EXPECT_EQ(countLines(run.out, "* load bytes"), 0u);
        }
        EXPECT_EQ(countLines(run.out, "* http GET " + app.server().url("/Tulvaro")), 0u);
    }
}

TEST(PageEndToEnd, DownloadOfEitherQualityEndsInThePlayLookWithTheFileSaved) {
    for (Quality quality : {Quality::High, Quality::Low}) {
        SCOPED_TRACE(std::string(qualityName(quality)));
        Quality other = quality == Quality::High ? Quality::Low : Quality::High;
        AppHarness app;
        Bytes high = app.serveBoth("Aqsa", aqsaFile(1));
        // Has to equal, byte for byte, what serveBoth serves as the Low movie, since the saved
        // file is compared with it below.
        Bytes low = AppHarness::movieBytes(aqsaFile(1) + " Low", 2048);
        std::string button = quality == Quality::High ? "h1" : "l1";
        // The download button only opens the quality choice; the tap on h1 or l1 after it starts
        // the download.
        auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap " + button + "\nwait\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(app.read(firstPath(1)), quality == Quality::High ? high : low);
        EXPECT_EQ(app.server().requestCount(downloadPath(quality, 1)), 1u);
        // The other quality must not be fetched as well, which the saved file alone would not
        // reveal.
        EXPECT_EQ(app.server().requestCount(downloadPath(other, 1)), 0u);
        EXPECT_EQ(countLines(run.out, "* http GET " + app.server().url(downloadPath(quality, 1))), 1u);
        // A write line ends with the number of bytes written, so this also ties the trace to the
        // size of the chosen quality.
        EXPECT_EQ(
            countLines(run.out, "* write " + firstPath(1) + " " +
                                    std::to_string(quality == Quality::High ? high.size() : low.size())),
            1u)
            << run.out;
        // The play look belongs to the High button after a Low download too.
        EXPECT_EQ(lineOf(run.out, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
        EXPECT_EQ(lineOf(run.out, "l1"), "l1 QualityButton frame=2/2 stopped taps=clickMM");
        EXPECT_EQ(lineOf(run.out, "status1"), "status1 PercentText hidden text=\"100%\"");
        EXPECT_TRUE(has(lineOf(run.out, "loading1"), "hidden"));
        // Back in service: the choice hid dl1, the others show as drawn.
        EXPECT_EQ(lineOf(run.out, "dl1"), "dl1 DownloadButton hidden taps=showQuality1");
        EXPECT_EQ(lineOf(run.out, "dl2"), "dl2 DownloadButton taps=showQuality2");
    }
}

TEST(PageEndToEnd, AfterALowDownloadTheHighButtonPlaysWithoutADownload) {
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(1));
    // The second tap is on High although only Low was fetched. It plays because the lookup goes by
    // the shared file path and knows nothing of quality.
    auto run =
        app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap l1\nwait\ntap h1\nwait\nframes 1\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(app.server().requestCount(downloadPath(Quality::Low, 1)), 1u);
    EXPECT_EQ(app.server().requestCount(downloadPath(Quality::High, 1)), 0u);
    EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=3/8 stopped")) << run.out;
    EXPECT_TRUE(has(subtree(run.out, "mc"), "- Movie frame=")) << run.out;
}

TEST(PageEndToEnd, DownloadOfATurnedPageIsSavedAndThePageShownAgainPlays) {
    AppHarness app;
    Bytes high = app.serveBoth("Aqsa", aqsaFile(1));
    // The page is turned while its request probes, so the download runs for a dropped page.
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "tap dl1\ntap h1\nswipe up\nframes 2\necho --turned\nshow\nwait\n"
                       "swipe down\nframes 2\necho --again\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto turned = section(run.out, "--turned");
    EXPECT_TRUE(has(lineOf(turned, "Symbol10copy_39"), "frame=2/8 stopped")) << turned;
    // lineOf gives an empty string for a name not in the listing, which here shows that the old
    // page has left the stage.
    EXPECT_EQ(lineOf(turned, "Symbol10_28"), "");
    EXPECT_EQ(app.read(firstPath(1)), high);
    auto again = section(run.out, "--again");
    EXPECT_TRUE(has(lineOf(again, "Symbol10_28"), "frame=2/8 stopped")) << again;
    // The dropped page could not update this button; the new page found the saved file by its own
    // lookup.
    EXPECT_EQ(lineOf(again, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
    EXPECT_TRUE(has(lineOf(again, "loading1"), "hidden"));
}

TEST(PageEndToEnd, TwoStoredSlotsTappedBeforeTheAnswerEndOnTheLaterSlot) {
    AppHarness app;
    // Serving before storing matters: the stored bytes are then a movie the server lists, and both
    // slots pass the check.
    app.store(firstPath(1), app.serveBoth("Aqsa", aqsaFile(1)));
    app.store(firstPath(2), app.serveBoth("Aqsa", aqsaFile(2)));
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\ntap h2\nwait\nframes 1\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // One status event answers both requests.
    EXPECT_EQ(countLines(run.out, "* probe "), 1u) << run.out;
    // Both movies load, and the later tap decides where the page stops: slot 2 is frame 2 + 2 = 4.
    EXPECT_EQ(countLines(run.out, "* load bytes ok"), 2u) << run.out;
    EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=4/8 stopped")) << run.out;
    EXPECT_TRUE(has(subtree(run.out, "mc2"), "- Movie frame=")) << run.out;
}

TEST(PageEndToEnd, NoNetworkPlaysTheNoticeAndLeavesTheSlotBusyUntilTheNextList) {
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(1));
    app.server().setProbeAnswer(TestServer::ProbeAnswer::Unavailable);
    // Sixty frames outlast the notice's 48, so --later shows the slot after the notice has run
    // through. Swiping away and back then brings up a new list.
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "tap dl1\ntap h1\nwait\necho --answered\nshow\nframes 60\necho --later\nshow\n"
                       "swipe up\nswipe down\nframes 2\necho --listed\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countLines(run.out, "* http GET " + app.server().url("/Tulvaro")), 0u);
    auto answered = section(run.out, "--answered");
    EXPECT_EQ(lineOf(answered, "ww NoNetworkNotice"), "ww NoNetworkNotice frame=2/48 playing");
    expectBusy(answered, 1);
    auto later = section(run.out, "--later");
    expectBusy(later, 1);
    // The whole page is out of service, not just the tapped slot: a button without "taps=" has no
    // handler attached.
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE(has(lineOf(later, "dl" + std::to_string(k)), "taps=")) << "dl" << k << " in service";
    auto listed = section(run.out, "--listed");
    // With nothing saved, the new list draws the slot as not stored, so the user can try again.
    EXPECT_EQ(lineOf(listed, "h1"), "h1 QualityButton frame=2/3 stopped taps=clickM");
    EXPECT_EQ(lineOf(listed, "check1"), "check1 CheckMark frame=1/1 stopped");
    EXPECT_EQ(lineOf(listed, "dl1"), "dl1 DownloadButton taps=showQuality1");
    EXPECT_TRUE(has(lineOf(listed, "loading1"), "hidden"));
}

TEST(PageEndToEnd, BackFromAMovieReturnsToAFreshList) {
    AppHarness app;
    app.store(firstPath(1), app.serveBoth("Aqsa", aqsaFile(1)));
    // The --back mark is printed before the tap, so trace lines caused by going back fall into
    // that section.
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\necho --movie\nshow\n"
                                                         "echo --back\ntap Symbol10_28/bb\nframes 1\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto movie = section(run.out, "--movie");
    EXPECT_TRUE(has(lineOf(movie, "aa SwipeArea"), "hidden")) << movie;
    // More than one object is named bb, so the query includes the type to pick the right line.
    EXPECT_EQ(lineOf(movie, "bb BackButton"), "bb BackButton taps=goback");
    auto back = section(run.out, "--back");
    // The lead-in lasts one frame; list entry stops every sound and shows the swipe area.
    EXPECT_TRUE(has(lineOf(back, "Symbol10_28"), "frame=2/8 stopped")) << back;
    EXPECT_EQ(countLines(back, "* sounds stopped"), 1u) << back;
    EXPECT_FALSE(has(lineOf(back, "aa SwipeArea"), "hidden")) << back;
    // No line for the movie means it was removed from the page, not merely hidden.
    EXPECT_EQ(lineOf(back, "Movie"), "") << back;
    EXPECT_EQ(lineOf(back, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
}

TEST(PageEndToEnd, SwipeOnAMovieFrameTurnsNothingAndAfterBackItDoes) {
    AppHarness app;
    app.store(firstPath(1), app.serveBoth("Aqsa", aqsaFile(1)));
    // The same swipe is made twice, first on the movie's frame and then on the list. The
    // difference in the page strip comes from the page's state alone.
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "tap h1\nwait\nframes 1\nswipe up\nframes 2\necho --swiped\nshow\n"
                       "tap Symbol10_28/bb\nframes 2\nswipe up\nframes 2\necho --after-back\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto swiped = section(run.out, "--swiped");
    // Still the first of three pages, although two frames have passed since the swipe.
    EXPECT_TRUE(has(lineOf(swiped, "bb PageStrip"), "frame=1/3")) << swiped;
    EXPECT_TRUE(has(lineOf(swiped, "Symbol10_28"), "frame=3/8 stopped")) << swiped;
    auto afterBack = section(run.out, "--after-back");
    EXPECT_TRUE(has(lineOf(afterBack, "bb PageStrip"), "frame=2/3")) << afterBack;
    EXPECT_TRUE(has(lineOf(afterBack, "Symbol10copy_39"), "frame=2/8 stopped")) << afterBack;
}

TEST(PageEndToEnd, ShortPageTakesAndGivesBackExactlyItsTwoDownloadButtons) {
    // Pages hold six slots, so movies 1 to 6 and 7 to 12 fill two pages and the third has just 13
    // and 14 as its slots 1 and 2.
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(13));
    app.store(firstPath(14), app.serveBoth("Aqsa", aqsaFile(14)));
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "swipe up\nframes 2\nswipe up\nframes 2\ntap dl1\ntap h1\necho --busy\nshow\n"
                       "wait\necho --done\nshow\ntap h2\nwait\nframes 1\necho --played\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto busy = section(run.out, "--busy");
    EXPECT_TRUE(has(lineOf(busy, "Symbol10copy2_40"), "frame=2/4 stopped")) << busy;
    // Both buttons are hidden for different reasons, dl1 by the quality choice and dl2 because its
    // movie is stored. What marks the busy page is that neither lists a handler.
    EXPECT_EQ(lineOf(busy, "dl1"), "dl1 DownloadButton hidden");
    EXPECT_EQ(lineOf(busy, "dl2"), "dl2 DownloadButton hidden");
    // These names exist on a six-slot page; here, touching a third slot would reach for objects
    // that are not there.
    for (const char* absent : {"dl3", "h3", "l3", "check3", "loading3", "status3", "mc3"})
        EXPECT_EQ(lineOf(busy, absent), "") << absent;
    auto done = section(run.out, "--done");
    // The handlers are back once the download ends, yet the buttons stay hidden because both slots
    // now have a stored movie.
    EXPECT_EQ(lineOf(done, "dl1"), "dl1 DownloadButton hidden taps=showQuality1");
    EXPECT_EQ(lineOf(done, "dl2"), "dl2 DownloadButton hidden taps=showQuality2");
    EXPECT_EQ(lineOf(done, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
    EXPECT_TRUE(app.stored(firstPath(13)));
    auto played = section(run.out, "--played");
    // Two slots after the list frame give 4 frames, so slot 2 plays on the last one.
    EXPECT_TRUE(has(lineOf(played, "Symbol10copy2_40"), "frame=4/4 stopped")) << played;
    EXPECT_TRUE(has(subtree(played, "mc2"), "- Movie frame=")) << played;
}

TEST(PageEndToEnd, AnErrorStatusIsAFailedDownload) {
    for (int code : {404, 500}) {
        SCOPED_TRACE(code);
        AppHarness app;
        app.serveBoth("Aqsa", aqsaFile(1));
        // The fault replaces the answer for the High path only; the probe still succeeds, so the
        // request really reaches the download.
        app.server().setFault(downloadPath(Quality::High, 1), TestServer::Fault::status(code));
        auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countLines(run.out, "* http failed " + app.server().url(downloadPath(Quality::High, 1)) +
                                          " status-" + std::to_string(code)),
                  1u)
            << run.out;
        // The bare prefix also matches "* write failed", so this shows that no save was even tried
        // with the error page's body.
        EXPECT_EQ(countLines(run.out, "* write"), 0u);
        EXPECT_FALSE(app.stored(firstPath(1)));
        expectBusy(run.out, 1);
    }
}

TEST(PageEndToEnd, ADownloadFollowsRedirectsOnlyWithinTheContentServer) {
    struct Case {
        const char* name;
        bool sameServer;
    };
    for (const Case& c : {Case{"same server", true}, Case{"other host", false}}) {
        SCOPED_TRACE(c.name);
        AppHarness app;
        app.serveBoth("Aqsa", aqsaFile(1));
        // The Low movie passes the integrity check too: only the redirect rule keeps it unsaved.
        std::string low = downloadPath(Quality::Low, 1);
        // The foreign target keeps this server's port under another host name. Following it could
        // still reach this server, so the zero request count below shows that the redirect was not
        // followed.
        std::string target =
            c.sameServer ? low : "http://localhost:" + std::to_string(app.server().port()) + low;
        app.server().setFault(downloadPath(Quality::High, 1), TestServer::Fault::redirect(target));
        auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string url = app.server().url(downloadPath(Quality::High, 1));
        if (c.sameServer) {
            // The file is saved although Low bytes answered a High request: the check accepts the
            // digest of either quality.
            EXPECT_TRUE(app.stored(firstPath(1)));
        } else {
            EXPECT_EQ(countLines(run.out, "* http failed " + url + " redirect-off-base"), 1u) << run.out;
            EXPECT_EQ(countLines(run.out, "* write"), 0u);
            EXPECT_FALSE(app.stored(firstPath(1)));
            EXPECT_EQ(app.server().requestCount(low), 0u);
            expectBusy(run.out, 1);
        }
    }
}

TEST(PageEndToEnd, BytesMatchingNeitherDigestAreNotSaved) {
    struct Case {
        const char* what;
        std::string body;
    };
    // A movie built just like the served ones but with other content, so only its digest gives it
    // away.
    Bytes other = AppHarness::movieBytes("another movie");
    const Case cases[] = {
        {"a captive portal's page", "<html><body>Sign in to the network</body></html>"},
        {"another movie", std::string(other.begin(), other.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        app.serveBoth("Aqsa", aqsaFile(1));
        // Only the answer's body changes; the digests the app compares against are still those
        // serveBoth registered.
        app.server().setBody(downloadPath(Quality::High, 1), c.body);
        auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        // The transfer itself succeeds with status 200, so the refusal can come only from the
        // content check.
        EXPECT_EQ(
            countLines(run.out, "* http done " + app.server().url(downloadPath(Quality::High, 1)) + " 200"),
            1u)
            << run.out;
        EXPECT_EQ(countLines(run.out, "* write"), 0u);
        // Said once, after the download, so that a trace tells this from a save still under way.
        auto traces = traceLines(run.out);
        auto done = std::find_if(traces.begin(), traces.end(),
                                 [](const std::string& line) { return line.starts_with("* http done "); });
        // Must stop the test here, since std::next on the end iterator below would be undefined.
        ASSERT_NE(done, traces.end()) << run.out;
        std::string refused = "* refused " + firstPath(1) + " digest-mismatch";
        EXPECT_EQ(std::count(traces.begin(), traces.end(), refused), 1) << run.out;
        // The refusal has to be the very next trace line after the download, not just somewhere
        // later.
        EXPECT_EQ(std::find(traces.begin(), traces.end(), refused), std::next(done)) << run.out;
        EXPECT_FALSE(app.stored(firstPath(1)));
        expectBusy(run.out, 1);
    }
}

TEST(PageEndToEnd, ASaveThatFailsLeavesNoFileAndNoPlayLook) {
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(1));
    // A folder standing where the movie must go: no stored movie, and no file can be put there.
    std::filesystem::create_directories(app.hostPath(firstPath(1)));
    auto run = app.run(std::string(AppHarness::toMenu) + "echo --listed\nshow\ntap dl1\ntap h1\nwait\n"
                                                         "echo --done\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // A folder at the movie's path does not count as a stored movie, so the list offers the
    // download.
    EXPECT_EQ(lineOf(section(run.out, "--listed"), "h1"), "h1 QualityButton frame=2/3 stopped taps=clickM");
    auto done = section(run.out, "--done");
    // The two prefixes cannot match the same line: a failure has "failed" where a success has the
    // path.
    EXPECT_EQ(countLines(run.out, "* write failed " + firstPath(1) + " "), 1u) << run.out;
    EXPECT_EQ(countLines(run.out, "* write " + firstPath(1)), 0u) << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(app.hostPath(firstPath(1))));
    EXPECT_TRUE(std::filesystem::is_empty(app.hostPath(firstPath(1))));
    // Nor a temporary file beside it.
    auto folder = app.hostPath(firstPath(1)).parent_path();
    // The single entry is the blocking folder itself; a leftover temporary file would make it 2.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 1);
    expectBusy(done, 1);
    // dl2 is visible but has no handler, so the failed save leaves the whole page out of service.
    EXPECT_EQ(lineOf(done, "dl2"), "dl2 DownloadButton");
}

TEST(PageEndToEnd, DownloadWithoutALengthEndsAtHundredPercentInThePlayLook) {
    AppHarness app;
    Bytes high = app.serveBoth("Aqsa", aqsaFile(1), 100000);
    // A chunked answer has no Content-Length, so no share can be worked out while the bytes
    // arrive; the 100% has to come from the end of the transfer.
    app.server().setFault(downloadPath(Quality::High, 1), TestServer::Fault::chunked());
    auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(app.read(firstPath(1)), high);
    EXPECT_EQ(lineOf(run.out, "status1"), "status1 PercentText hidden text=\"100%\"");
    EXPECT_EQ(lineOf(run.out, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
}

TEST(PageEndToEnd, StoredFileFailingTheCheckIsRefusedOnEveryTapAndNeverDownloaded) {
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(1));
    Bytes corrupt = AppHarness::movieBytes("a damaged copy");
    app.store(firstPath(1), corrupt);
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "tap h1\nwait\ntap l1\nwait\ntap h1\nwait\nframes 1\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countLines(run.out, "* probe "), 3u);
    EXPECT_EQ(countLines(run.out, "* load bytes"), 0u);
    EXPECT_EQ(app.server().requestCount(downloadPath(Quality::High, 1)), 0u);
    EXPECT_EQ(app.server().requestCount(downloadPath(Quality::Low, 1)), 0u);
    // The damaged file is neither deleted nor overwritten, which is why every later tap is refused
    // in the same way.
    EXPECT_EQ(app.read(firstPath(1)), corrupt);
    EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=2/8 stopped")) << run.out;
    expectBusy(run.out, 1);
}

TEST(PageEndToEnd, SaveOutsideTheLookupRootsIsNeverFoundAgain) {
    AppHarness app;
    Bytes high = app.serveBoth("Aqsa", aqsaFile(1));
    // The option at the end of this call moves the folder that saves go to, while the lookup keeps
    // to its two fixed paths. The file is therefore written where the next list does not look.
    auto run = app.run(std::string(AppHarness::toMenu) +
                           "tap dl1\ntap h1\nwait\necho --done\nshow\nswipe up\nswipe down\nframes 2\n"
                           "echo --again\nshow\ntap dl1\ntap h1\nwait\n",
                       {"--user-dir", "/storage/other"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(app.read("/storage/other/Kalvex/Tulvaro/Aqsa/" + aqsaFile(1)), high);
    EXPECT_FALSE(app.stored(firstPath(1)));
    // The page that made the download takes the play look from its completion, without looking the
    // file up.
    EXPECT_EQ(lineOf(section(run.out, "--done"), "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
    auto again = section(run.out, "--again");
    EXPECT_EQ(lineOf(again, "h1"), "h1 QualityButton frame=2/3 stopped taps=clickM");
    EXPECT_EQ(lineOf(again, "check1"), "check1 CheckMark frame=1/1 stopped");
    // Two requests for the same movie: the list shown again did not find the first save, so the
    // second tap downloads it once more.
    EXPECT_EQ(app.server().requestCount(downloadPath(Quality::High, 1)), 2u);
}

TEST(PageEndToEnd, SaveOnAFullDiskTracesWhyOnceAndLeavesNothing) {
    // Carries the results out of the lambda, which returns just a number. It lies outside the
    // small disk, so it can still be written when that is full.
    TempDir results;
    auto status = runWithOwnMounts([&] {
        AppHarness app;
        // More than the whole disk holds.
        app.serveBoth("Aqsa", aqsaFile(1), 2 << 20);
        // The disk holds 1536 * 1024 = 1,572,864 bytes and the movie has 2 << 20 = 2,097,152. A
        // failed mount returns 100, which the status assertion below reports.
        if (!mountTmpfs(app.deviceRoot(), 1536 * 1024))
            return 100;
        auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
        std::ofstream(results / "out") << run.out;
        std::ofstream(results / "err") << run.err;
        std::ofstream names(results / "names");
        // With an error code, a missing folder gives an empty listing instead of an exception.
        std::error_code missing;
        for (const auto& entry :
             std::filesystem::directory_iterator(app.hostPath(firstPath(1)).parent_path(), missing))
            names << entry.path().filename().string() << "\n";
        // Comes after the names are read, because the files on a tmpfs are gone once it is
        // unmounted.
        unmount(app.deviceRoot());
        return run.status;
    });
    // No value means the body could not run with mounts of its own, which says nothing about the
    // app, so the test is skipped rather than failed.
    if (!status)
        GTEST_SKIP() << "the system lets the test mount no small disk";
    auto text = [&](const char* name) {
        std::ifstream in(results / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(*status, 0) << text("err");
    std::string out = text("out");
    EXPECT_EQ(countLines(out, "* http done "), 1u) << out;
    // Counted once for any path and once for this path with its reason, so together they leave no
    // room for a second failure with another cause.
    EXPECT_EQ(countLines(out, "* write failed "), 1u) << out;
    EXPECT_EQ(countLines(out, "* write failed " + firstPath(1) + " no-space"), 1u) << out;
    EXPECT_EQ(countLines(out, "* write " + firstPath(1)), 0u) << out;
    EXPECT_EQ(text("names"), "") << "neither the movie nor a temporary file may stay";
    expectBusy(out, 1);
}

TEST(PageEndToEnd, StoredFileLargerThanAnyDownloadIsRefusedUnread) {
    AppHarness app;
    app.serveBoth("Aqsa", aqsaFile(1));
    // resize_file needs an existing file, so an empty one is stored first and then stretched.
    app.store(firstPath(1), {});
    // Sparse: it takes no disk, and reading it would take 100 GiB of memory.
    std::filesystem::resize_file(app.hostPath(firstPath(1)), std::uint64_t{100} << 30);
    app.server().setProbeAnswer(TestServer::ProbeAnswer::Unavailable);
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Staying on the list frame is the refusal: a stored movie that passes the check plays even
    // when the probe is unavailable, as an earlier test shows.
    EXPECT_TRUE(has(lineOf(run.out, "Symbol10_28"), "frame=2/8 stopped")) << run.out;
    expectBusy(run.out, 1);
    EXPECT_EQ(countLines(run.out, "* load bytes"), 0u);
    EXPECT_EQ(countLines(run.out, "* http GET " + app.server().url("/Tulvaro")), 0u);
}

TEST(PageEndToEnd, CompletionWithoutHundredPercentSavesButKeepsTheSlotBusy) {
    AppHarness app;
    // An empty answer reports no share received, so the text never reads "100%"; its bytes are
    // the movie the manifest lists, so they are saved.
    app.serve(Quality::High, "Aqsa", aqsaFile(1), Bytes{});
    auto run = app.run(std::string(AppHarness::toMenu) + "tap dl1\ntap h1\nwait\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // The last 0 is the byte count; an empty file is still a completed save.
    EXPECT_EQ(countLines(run.out, "* write " + firstPath(1) + " 0"), 1u) << run.out;
    EXPECT_TRUE(app.stored(firstPath(1)));
    EXPECT_EQ(lineOf(run.out, "status1"), "status1 PercentText text=\"\"");
    // The High button stays idle although the file is now stored: the play look follows the 100%
    // report, not the save.
    EXPECT_EQ(lineOf(run.out, "h1"), "h1 QualityButton frame=2/3 stopped taps=clickM");
    expectBusy(run.out, 1);
    // The handlers come back together with the play look, so without it all six download buttons
    // stay out of service.
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE(has(lineOf(run.out, "dl" + std::to_string(k)), "taps=")) << "dl" << k << " in service";
}
