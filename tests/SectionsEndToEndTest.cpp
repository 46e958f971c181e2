/*
 * Drives the whole app through text scripts and checks, for the catalogue's sections, what it
 * prints and stores. Each script starts from AppHarness::toMenu, taps a section's button, swipes
 * to a page and prints listings after echo markers; section() then cuts the output at a marker and
 * lineOf() picks one named line from it. Expected values are computed from the catalogue rows, so
 * the tests follow a change of the tables. The exit status is asserted before any output is read,
 * because a failed run has no listing worth comparing.
 */
#include "catalogue/Catalogue.h"
#include "tests/support/AppHarness.h"

#include <gtest/gtest.h>

using namespace tulvaro;
using namespace tulvaro::test;

namespace {

// Brings the menu to the section's page p (from 1) with that page listed.
std::string toPage(const Section& section, int page) {
    // The menu already stands on Aqsa with that button inert, so Aqsa needs no tap. For another
    // section the 300 frames outlast the menu's run from the section's first frame to the frame
    // where it stops.
    std::string script = AppHarness::toMenu;
    if (section.name != "Aqsa")
        script += "tap " + std::string(section.button) + "\nframes 300\n";
    // One swipe turns one page, so page 1 gets no swipe and page 3 gets two. The two frames after
    // a swipe let the new page reach its listing frame.
    for (int p = 1; p < page; ++p)
        script += "swipe up\nframes 2\n";
    return script;
}

// Joins a role and a slot number, so slot("dl", 3) is "dl3"; handler names such as showQuality3
// are made the same way. The first movie container is plain "mc", so slot("mc", k) fits only from
// slot 2 up.
std::string slot(const char* role, int k) {
    std::string name = role;
    name += std::to_string(k);
    return name;
}

} // namespace

// Uses each section's last page, which has fewer than six slots. The harness is made anew for each
// section, so a file stored by one pass cannot change the next.
TEST(SectionsEndToEnd, ShortPagesTakeAndGiveBackExactlyTheirOwnDownloadButtons) {
    for (const Section* sec : catalogue::sections()) {
        const PageRow& row = sec->pages.back();
        const int n = row.slotCount;
        SCOPED_TRACE(row.className);
        AppHarness app;
        app.serveBoth(std::string(sec->folder), sec->fileName(row.firstMovie));
        // The first listing is taken before the wait, while the download still runs, and the
        // second after it has ended. Both come from one run, so they show the same buttons before
        // and after.
        auto run = app.run(toPage(*sec, static_cast<int>(sec->pages.size())) +
                           "tap h1\necho --busy\nshow\nwait\necho --done\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        auto busy = section(run.out, "--busy");
        auto done = section(run.out, "--done");
        // A page has two frames more than slots and lists on frame 2, so a page of two slots reads
        // frame=2/4.
        EXPECT_NE(lineOf(busy, std::string(row.className)).find("frame=2/" + std::to_string(n + 2)),
                  std::string::npos);
        for (int k = 1; k <= n; ++k) {
            // The whole line is compared: without a taps= part the button has no handler during
            // the download. Afterwards the same button must carry its own showQuality handler
            // again.
            EXPECT_EQ(lineOf(busy, slot("dl", k)), slot("dl", k) + " DownloadButton");
            EXPECT_EQ(lineOf(done, slot("dl", k)),
                      slot("dl", k) + " DownloadButton taps=" + slot("showQuality", k));
        }
        EXPECT_EQ(lineOf(done, "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
        // For a page of two slots this asks for slots 3 to 6. lineOf() gives an empty string for a
        // name that is not listed, so a button wrongly created by the download would show up here.
        for (int k = n + 1; k <= 6; ++k) {
            EXPECT_EQ(lineOf(done, slot("dl", k)), "");
            EXPECT_EQ(lineOf(done, slot("h", k)), "");
        }
    }
}

TEST(SectionsEndToEnd, LastMovieOfEverySectionDownloadsVerifiesAndPlaysOnTheLastMovieFrame) {
    for (const Section* sec : catalogue::sections()) {
        const PageRow& row = sec->pages.back();
        const int k = row.slotCount;
        // The last file number is the page's first movie plus its slots less one: Aqsa's last page
        // starts at 13 and has 2 slots, which gives 14.
        const std::string file = sec->fileName(row.firstMovie + k - 1);
        SCOPED_TRACE(file);
        AppHarness app;
        Bytes high = app.serveBoth(std::string(sec->folder), file);
        std::string h = slot("h", k);
        // The same button is tapped twice: the first tap downloads the file, the second plays the
        // stored one. The wait between them is needed, as the second tap must find the download
        // finished.
        auto run = app.run(toPage(*sec, static_cast<int>(sec->pages.size())) + "tap " + h + "\nwait\ntap " +
                           h + "\nwait\nframes 1\necho --playing\nshow\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string save =
            "/storage/emulated/0/Kalvex/Tulvaro/" + std::string(sec->folder) + "/" + file;
        EXPECT_EQ(app.read(save), high);
        auto playing = section(run.out, "--playing");
        // Slot k plays on frame k + 2, so the last slot's movie frame is also the page's last
        // frame, 4/4 for two slots.
        EXPECT_NE(lineOf(playing, std::string(row.className))
                      .find("frame=" + std::to_string(k + 2) + "/" + std::to_string(k + 2) + " stopped"),
                  std::string::npos)
            << playing;
        // The movie stands in the last slot's container.
        auto container = playing.find("  " + slot("mc", k) + " MovieContainer");
        ASSERT_NE(container, std::string::npos) << playing;
        // The search starts at the container's own line, so a movie listed before it does not
        // count.
        EXPECT_NE(playing.find("- Movie frame=", container), std::string::npos) << playing;
        EXPECT_NE(run.out.find("* load bytes ok"), std::string::npos);
    }
}

TEST(SectionsEndToEnd, AStoredMovieGivesOnlyItsOwnSectionsSlotThePlayLook) {
    AppHarness app;
    app.store("/storage/emulated/0/Kalvex/Tulvaro/History/History_001.swf", AppHarness::movieBytes("h"));
    // A Persons file under the City folder is neither section's movie.
    app.store("/storage/emulated/0/Kalvex/Tulvaro/City/Persons_001.swf", AppHarness::movieBytes("p"));
    // All sections are visited in one run over the same storage. The first tap, on Aqsa, meets an
    // inert button and changes nothing, but the script stays the same for each section.
    std::string script = AppHarness::toMenu;
    for (const Section* sec : catalogue::sections())
        script +=
            "tap " + std::string(sec->button) + "\nframes 300\necho --" + std::string(sec->name) + "\nshow\n";
    auto run = app.run(script);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Section* sec : catalogue::sections()) {
        SCOPED_TRACE(sec->name);
        auto listing = section(run.out, "--" + std::string(sec->name));
        // Frame 3 of the quality button is the play look and frame 2 the download look. Only
        // History has a file whose folder and name both match its first movie.
        std::string frame = sec->name == "History" ? "frame=3/3" : "frame=2/3";
        EXPECT_NE(lineOf(listing, "h1").find(frame), std::string::npos) << lineOf(listing, "h1");
    }
}

TEST(SectionsEndToEnd, SwipesVisitEveryPageOfEverySectionAndStopAtBothEnds) {
    AppHarness app;
    std::string script = AppHarness::toMenu;
    for (const Section* sec : catalogue::sections()) {
        std::string name(sec->name);
        script += "tap " + std::string(sec->button) + "\nframes 300\n";
        // The marker stands before the swipe, so anything the swipe traces falls inside this part.
        // The bare marker at the end closes it and keeps the next section's output out.
        script += "echo --" + name + "-top\nswipe down\nframes 2\nshow\necho --\n";
        for (std::size_t p = 2; p <= sec->pages.size(); ++p)
            script += "swipe up\nframes 2\necho --" + name + "-" + std::to_string(p) + "\nshow\n";
        script += "echo --" + name + "-bottom\nswipe up\nframes 2\nshow\necho --\n";
    }
    auto run = app.run(script);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Section* sec : catalogue::sections()) {
        std::string name(sec->name);
        const auto pages = sec->pages.size();
        SCOPED_TRACE(name);
        auto strip = [&](std::size_t p) {
            return "bb PageStrip frame=" + std::to_string(p) + "/" + std::to_string(pages) + " stopped";
        };
        auto top = section(run.out, "--" + name + "-top");
        EXPECT_EQ(lineOf(top, "bb"), strip(1));
        EXPECT_NE(lineOf(top, std::string(sec->pages[0].className)), "");
        // A swipe at an end does not enter the page again: no list entry stops the sounds.
        EXPECT_EQ(top.find("* sounds stopped"), std::string::npos);
        for (std::size_t p = 2; p <= pages; ++p) {
            auto shown = section(run.out, "--" + name + "-" + std::to_string(p));
            // Pages count from 1 on the strip but from 0 in the catalogue, so page p is checked
            // against row p - 1.
            EXPECT_EQ(lineOf(shown, "bb"), strip(p));
            EXPECT_NE(lineOf(shown, std::string(sec->pages[p - 1].className)), "");
        }
        auto bottom = section(run.out, "--" + name + "-bottom");
        EXPECT_EQ(lineOf(bottom, "bb"), strip(pages));
        EXPECT_EQ(bottom.find("* sounds stopped"), std::string::npos);
    }
}
