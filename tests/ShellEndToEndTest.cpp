/*
 * Runs the launcher and the menu from start-up to exit by script and checks the printed listings
 * and trace lines. The launcher plays to frame 95 and loads index.swf; the menu then plays to a
 * section's stop frame, where its buttons, pager and pages are tested. Small helpers build the
 * expected listing lines, so a comparison covers a whole line, including whether a handler is
 * attached. Trace lines show what happened and in which order, while listings show the state at
 * that moment. Most tests keep the two apart by placing echo markers around the step under test.
 */
#include "host/authoring/SwfWriter.h"
#include "runtime/platform/Application.h"
#include "tests/support/AppHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace tulvaro;
using namespace tulvaro::test;

namespace {

// Both trace lines are compared whole and serve as expected values throughout, so a change of the
// traced wording has to be made here as well.
const std::string request = "* permission request /data/data/tulvaro/files/somefile.txt";
const std::string soundsStopped = "* sounds stopped";

// One section's stretch of the menu's timeline, with the three frames at which its state changes.
struct SectionFrames {
    const char* button;
    // The frame a tap on the button jumps to. The button already has its selected look there.
    int label;
    // From this frame on the section buttons have their new handlers: live for the other sections,
    // none for the shown one.
    int wiring;
    // The frame on which the menu stands until another button is tapped.
    int stop;
    // The pager's page count.
    int pages;
};
// The spans join without a gap over the menu's 1283 frames: Aqsa stops on 267 and Persons starts
// on 268. The first button is called Aqsaa, unlike the section's folder Aqsa.
const SectionFrames sections[] = {
    {"Aqsaa", 1, 3, 267, 3},        {"Persons", 268, 275, 526, 5},   {"City", 527, 536, 783, 5},
    {"History", 784, 785, 1032, 3}, {"Athaar", 1033, 1034, 1283, 4},
};

std::string frames(int count) {
    return "frames " + std::to_string(count) + "\n";
}

// Counts lines equal to the whole text, so a trace line that merely contains it is not counted.
std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The whole line of text that holds fragment, or "".
std::string lineWith(const std::string& text, const std::string& fragment) {
    auto at = text.find(fragment);
    if (at == std::string::npos)
        return {};
    auto begin = text.rfind('\n', at);
    // Without a line break before the match the fragment is on the first line, which starts at 0.
    begin = begin == std::string::npos ? 0 : begin + 1;
    auto end = text.find('\n', at);
    // On the last line end is npos, and the length is then larger than what is left, so substr
    // takes the rest of the text. The indentation is dropped afterwards, so callers compare
    // without regard to depth.
    auto line = text.substr(begin, end - begin);
    return line.substr(line.find_first_not_of(' '));
}

std::string menuLine(int frame, bool playing) {
    return "- index frame=" + std::to_string(frame) + "/1283 " + (playing ? "playing" : "stopped");
}

// Look and handler are separate: the shown section is selected and not live, the others the
// reverse, and before wiring a button is neither. A live, unselected Persons button reads "Persons
// SectionButton frame=1/2 stopped taps=gotoPersons".
std::string buttonLine(const std::string& button, bool selected, bool live) {
    return button + " SectionButton frame=" + (selected ? "2" : "1") + "/2 stopped" +
           (live ? " taps=goto" + button : "");
}

std::string stripLine(int page, int pages) {
    return "bb PageStrip frame=" + std::to_string(page) + "/" + std::to_string(pages) + " stopped";
}

// Aqsa's first movie, stored where the page looks first and known to the integrity check.
void storeFirstAqsaMovie(AppHarness& app) {
    // The same bytes go into the storage and into the expectation, so the stored file passes the
    // check and a tap on h1 plays it without a download.
    Bytes movie = AppHarness::movieBytes("Aqsaa_001 High");
    app.store("/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf", movie);
    app.expect(Quality::High, "Aqsa", "Aqsaa_001.swf", movie);
}

// Runs the app with a package whose index.swf make() prepares, and checks that the launcher
// stands on frame 95 showing its own content, that taps and other keys do nothing and that the
// back key exits.
void expectLauncherStandsAndBackKeyExits(void (*make)(const std::filesystem::path& file)) {
    AppHarness app;
    TempDir package;
    // The package must be ready before the run, as the launcher looks for index.swf when it
    // reaches frame 95.
    make(package / "index.swf");
    // The 370 frames run far past frame 95, so a launcher that moved on after the failed load
    // would be noticed. The bare marker closes the second listing before the back key, which keeps
    // the exit line out of the comparison below.
    auto run = app.run("frames 370\necho --screen\nshow\ntap\nkey 4\nkey 82\necho --after\nshow\n"
                       "echo --\nkey back\necho --never\n",
                       {"--package", package.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    auto trace = traceLines(run.out);
    EXPECT_EQ(count(trace, "* load index.swf failed"), 1u);
    EXPECT_EQ(count(trace, request), 0u);
    ASSERT_FALSE(trace.empty());
    // The back key must end the run at once: the exit is the last trace line, and the echo that
    // follows it in the script is never printed.
    EXPECT_EQ(trace.back(), "* exit");
    EXPECT_EQ(run.out.find("--never"), std::string::npos);

    auto screen = section(run.out, "--screen");
    EXPECT_EQ(lineOf(screen, "Start"), "- Start frame=95/95 stopped");
    EXPECT_NE(lineOf(screen, "splash"), "") << screen;
    EXPECT_EQ(lineOf(screen, "myLoader"), "myLoader Loader");
    // An empty line means the menu is nowhere in the display list, although the loader that should
    // hold it is.
    EXPECT_EQ(lineOf(screen, "index"), "");
    // Neither a tap nor another key does anything here.
    EXPECT_EQ(traceLines(screen).size(), 0u);
    // Equal text proves that the tap and the keys changed neither the display nor the trace.
    EXPECT_EQ(section(run.out, "--after"), screen);
}

} // namespace

TEST(ShellEndToEnd, EveryActivationKeepsTheDeviceAwake) {
    AppHarness app;
    auto run =
        app.run(std::string(AppHarness::toMenu) + "deactivate\nactivate\nframes 1\ndeactivate\nactivate\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto trace = traceLines(run.out);
    ASSERT_FALSE(trace.empty());
    // The device's own activation at start-up comes before the menu has even loaded.
    EXPECT_EQ(trace.front(), "* idle keep-awake");
    // One activation comes from start-up and two from the script. Deactivating must not switch the
    // device back to its normal idle mode, which the next check covers.
    EXPECT_EQ(count(trace, "* idle keep-awake"), 3u);
    EXPECT_EQ(count(trace, "* idle normal"), 0u);
}

TEST(ShellEndToEnd, MenuLoadsAndStandsOnAqsaWithItsButtonSelectedAndInert) {
    AppHarness app;
    auto run =
        app.run(std::string(AppHarness::toMenu) + "echo --menu\nshow\nframes 50\necho --later\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(traceLines(run.out), "* load index.swf ok"), 1u);
    for (const char* marker : {"--menu", "--later"}) {
        SCOPED_TRACE(marker);
        // The same checks run on both listings, 50 frames apart, which shows that the menu really
        // stands and does not just pass through this state.
        auto screen = section(run.out, marker);
        EXPECT_EQ(lineOf(screen, "stage"), "stage Stage taps=onClick");
        EXPECT_EQ(lineOf(screen, "Start"), "- Start frame=95/95 stopped");
        EXPECT_EQ(lineOf(screen, "index"), menuLine(267, false));
        // Aqsa is the row whose label is 1: it alone is selected and has no handler.
        for (const auto& s : sections)
            EXPECT_EQ(lineOf(screen, s.button), buttonLine(s.button, s.label == 1, s.label != 1));
        EXPECT_EQ(lineOf(screen, "bb"), stripLine(1, 3));
        // Aqsa's first page has six slots and so eight frames; frame 2 is its list.
        EXPECT_NE(lineOf(screen, "Symbol10_28").find("frame=2/8 stopped"), std::string::npos);
    }
    // The loader went on top of the launcher's own drawn content.
    auto screen = section(run.out, "--menu");
    EXPECT_LT(screen.find("splash"), screen.find("myLoader"));
}

TEST(ShellEndToEnd, WithoutALoadableMenuTheLauncherStandsOnFrame95AndTheBackKeyExits) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the target path as their argument.
        void (*make)(const std::filesystem::path& file);
    };
    // Three ways for the load to fail: no file at all, a file with other content, and a movie that
    // begins properly but ends too soon.
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}},
        {"not a movie", [](const std::filesystem::path& file) { std::ofstream(file) << "<html>404</html>"; }},
        {"cut short",
         [](const std::filesystem::path& file) {
             // A well-formed movie with the menu's frame count and class is written first and then
             // cut to half its bytes. That way the load fails because of the missing end and not
             // because of a wrong start.
             SwfSpec spec;
             spec.frameCount = 1283;
             spec.documentClass = "index";
             Bytes bytes = writeSwf(spec);
             std::ofstream(file, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size() / 2));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectLauncherStandsAndBackKeyExits(c.make);
    }
}

// A folder is no movie file: reading it must fail as a load, not take the host down.
TEST(ShellEndToEnd, AFolderInPlaceOfTheMenuFileLeavesTheLauncherStanding) {
    expectLauncherStandsAndBackKeyExits(
        [](const std::filesystem::path& file) { std::filesystem::create_directory(file); });
}

// Takes a listing before and after the keys on two screens, the menu's list and a playing movie,
// and compares them as whole text.
TEST(ShellEndToEnd, KeysOtherThanBackChangeNothingOnAnyScreen) {
    AppHarness app;
    storeFirstAqsaMovie(app);
    // The back key's neighbour among the codes too.
    const std::string keys = "key 4\nkey 82\nkey 0\nkey " + std::to_string(Keyboard::Back - 1) + "\n";
    auto run = app.run(std::string(AppHarness::toMenu) + "echo --menu\nshow\n" + keys +
                       "echo --menu-after\nshow\necho --\n" + "tap h1\nwait\nframes 1\necho --movie\nshow\n" +
                       keys + "echo --movie-after\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(count(traceLines(run.out), "* exit"), 0u);
    for (std::string screen : {"--menu", "--movie"}) {
        SCOPED_TRACE(screen);
        auto before = section(run.out, screen);
        // The listing itself must hold no trace line; otherwise the comparison below would mix
        // earlier events with the effect of the keys.
        EXPECT_EQ(traceLines(before).size(), 0u) << before;
        EXPECT_EQ(section(run.out, screen + "-after"), before);
    }
    // Makes sure that the second half really ran on the movie frame; on the list the comparison
    // would pass without testing it.
    EXPECT_NE(lineOf(section(run.out, "--movie"), "Symbol10_28").find("frame=3/8"), std::string::npos);
}

// Steps the menu through its first three frames one at a time. Taps on frames 1 and 2 must leave
// no trace, and the first tap on frame 3 must work.
TEST(ShellEndToEnd, BeforeFrame3ATapDoesNothingAndAsksNoPermission) {
    AppHarness app;
    // The launcher's frame 95 comes after 94 frames and loads the menu, which then stands on its
    // frame 1.
    auto run = app.run("frames 94\necho --frame1\ntap Persons\ntap History\ntap\necho --\n"
                       "frames 1\necho --frame2\ntap Athaar\ntap Aqsaa\ntap\necho --opening\nshow\necho --\n"
                       "frames 1\necho --armed\nshow\ntap Persons\necho --\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* marker : {"--frame1", "--frame2"})
        EXPECT_EQ(traceLines(section(run.out, marker)).size(), 0u) << marker;
    auto opening = section(run.out, "--opening");
    // No taps= part means that the stage has no click handler yet, which is why a tap asks for no
    // permission.
    EXPECT_EQ(lineOf(opening, "stage"), "stage Stage");
    EXPECT_EQ(lineOf(opening, "index"), menuLine(2, true));
    for (const auto& s : sections)
        EXPECT_EQ(lineOf(opening, s.button), buttonLine(s.button, false, false));

    auto armed = section(run.out, "--armed");
    // On frame 3 both the stage and the section buttons have their handlers. The tap's trace holds
    // the button's effect first and then the stage's request.
    EXPECT_EQ(lineOf(armed, "index"), menuLine(3, true));
    EXPECT_EQ(lineOf(armed, "stage"), "stage Stage taps=onClick");
    EXPECT_EQ(traceLines(armed), (std::vector<std::string>{soundsStopped, request}));
}

// Runs a row of taps in one script and compares the full trace of each one. The cases build on
// each other: Aqsa's button is inert at first and live once Persons is shown.
TEST(ShellEndToEnd, EveryTapMakesOnePermissionRequestAfterItsOwnHandlers) {
    struct Case {
        const char* name;
        const char* tap;
        std::vector<std::string> trace;
        // Script lines run after the case's closing marker, so that what happens while a section
        // plays does not count as part of the tap.
        const char* then;
    };
    const std::vector<Case> cases = {
        {"empty screen", "tap", {request}, ""},
        {"the shown section's button", "tap Aqsaa", {request}, ""},
        {"a download button", "tap dl1", {request}, ""},
        {"a quality button", "tap h1", {soundsStopped, request}, ""},
        {"a section button", "tap Persons", {soundsStopped, request}, "frames 300\n"},
        {"back to Aqsa", "tap Aqsaa", {soundsStopped, request}, "frames 300\n"},
        {"empty screen again", "tap", {request}, ""},
        {"a section button again", "tap City", {soundsStopped, request}, ""},
    };
    std::string script = AppHarness::toMenu;
    for (const auto& c : cases)
        script += "echo --" + std::string(c.name) + "\n" + c.tap + "\necho --\n" + c.then;
    // A refused permission is not noticed: every tap asks again all the same.
    for (bool deny : {false, true}) {
        SCOPED_TRACE(deny ? "refused" : "granted");
        AppHarness app;
        auto run = app.run(script,
                           deny ? std::vector<std::string>{"--deny-permission"} : std::vector<std::string>{});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& c : cases)
            EXPECT_EQ(traceLines(section(run.out, "--" + std::string(c.name))), c.trace) << c.name;
        // Counted over the whole output, start-up included, so a request made without a tap would
        // also be noticed.
        EXPECT_EQ(count(traceLines(run.out), request), cases.size());
    }
}

// Follows each section from the tap to its stop frame and lists the screen on its label, wiring
// and stop frames and again 20 frames later.
TEST(ShellEndToEnd, EachSectionButtonPlaysItsSpanAndStandsOnItsStopFrame) {
    for (const auto& s : sections) {
        SCOPED_TRACE(s.button);
        AppHarness app;
        std::string script = AppHarness::toMenu;
        // Aqsa is shown at start-up; its button is live from another section.
        if (s.label == 1)
            script += "tap Persons\n" + frames(300);
        // A tap moves the menu to the label without a frame passing, so the differences land
        // exactly on the frames in the table. For Persons, 7 frames lead from 268 to 275 and 251
        // more to 526.
        script += "echo --tap\ntap " + std::string(s.button) + "\necho --tapped\nshow\n" +
                  frames(s.wiring - s.label) + "echo --wired\nshow\n" + frames(s.stop - s.wiring) +
                  "echo --stopped\nshow\n" + frames(20) + "echo --later\nshow\n";
        auto run = app.run(script);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(traceLines(section(run.out, "--tap")), (std::vector<std::string>{soundsStopped, request}));

        auto tapped = section(run.out, "--tapped");
        EXPECT_EQ(lineOf(tapped, "index"), menuLine(s.label, true));
        auto wired = section(run.out, "--wired");
        // In each row of the table the wiring frame comes before the stop frame, so the menu is
        // still playing here.
        EXPECT_EQ(lineOf(wired, "index"), menuLine(s.wiring, s.wiring != s.stop));
        for (const auto& other : sections) {
            // Rows are told apart by address, so both loops must run by reference; with copies no
            // row would be equal to itself.
            bool self = &other == &s;
            // Right after the tap only the look is checked. The handlers are compared from the
            // wiring frame on, in the whole line below.
            EXPECT_NE(lineOf(tapped, other.button).find(self ? "frame=2/2" : "frame=1/2"), std::string::npos)
                << other.button;
            EXPECT_EQ(lineOf(wired, other.button), buttonLine(other.button, self, !self));
        }
        for (const char* marker : {"--stopped", "--later"}) {
            auto screen = section(run.out, marker);
            EXPECT_EQ(lineOf(screen, "index"), menuLine(s.stop, false)) << marker;
            for (const auto& other : sections)
                EXPECT_EQ(lineOf(screen, other.button), buttonLine(other.button, &other == &s, &other != &s));
            EXPECT_EQ(lineOf(screen, "bb"), stripLine(1, s.pages)) << marker;
        }
    }
}

TEST(ShellEndToEnd, PagerTurnsOnVerticalSwipesOnlyAndNotPastEitherEnd) {
    AppHarness app;
    // Each part starts with its marker and then swipes, so the trace of the turn falls in the same
    // part as the listing. The left and right swipes are placed at the ends, among swipes that
    // must not turn the page.
    auto run = app.run(std::string(AppHarness::toMenu) +
                       "echo --first\nswipe down\nswipe left\nswipe right\nframes 2\nshow\n"
                       "echo --next\nswipe up\nframes 2\nshow\n"
                       "echo --last\nswipe up\nframes 2\nshow\n"
                       "echo --past-last\nswipe up\nswipe left\nframes 2\nshow\n"
                       "echo --previous\nswipe down\nframes 2\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    struct Want {
        const char* marker;
        int page;
        const char* pageLine;
        // A page shown afresh enters its list, which stops the sounds; a swipe that does not turn
        // enters nothing.
        std::size_t listEntries;
    };
    const Want wants[] = {
        {"--first", 1, "- Symbol10_28 frame=2/8 stopped", 0},
        {"--next", 2, "- Symbol10copy_39 frame=2/8 stopped", 1},
        {"--last", 3, "- Symbol10copy2_40 frame=2/4 stopped", 1},
        {"--past-last", 3, "- Symbol10copy2_40 frame=2/4 stopped", 0},
        {"--previous", 2, "- Symbol10copy_39 frame=2/8 stopped", 1},
    };
    for (const auto& want : wants) {
        SCOPED_TRACE(want.marker);
        auto screen = section(run.out, want.marker);
        EXPECT_EQ(lineOf(screen, "bb"), stripLine(want.page, 3));
        // The line breaks and the twelve spaces fix the page's depth in the listing, so the same
        // text at another level does not count.
        EXPECT_NE(screen.find("\n            " + std::string(want.pageLine) + "\n"), std::string::npos)
            << screen;
        EXPECT_EQ(count(traceLines(screen), soundsStopped), want.listEntries);
    }
}

TEST(ShellEndToEnd, PagerDoesNotTurnWhileAMovieIsShown) {
    AppHarness app;
    storeFirstAqsaMovie(app);
    // Swipes once on the movie frame and once after the return to the list, so that the second
    // turn proves the first swipe failed because of the movie. The path Symbol10_28/bb picks the
    // page's own button, since the pager's strip is also called bb.
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\necho --movie\nshow\n"
                                                         "swipe up\nframes 2\necho --swiped\nshow\n"
                                                         "tap Symbol10_28/bb\nframes 2\necho --list\nshow\n"
                                                         "swipe up\nframes 2\necho --turned\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* marker : {"--movie", "--swiped"}) {
        SCOPED_TRACE(marker);
        auto screen = section(run.out, marker);
        EXPECT_EQ(lineOf(screen, "bb"), stripLine(1, 3));
        EXPECT_NE(lineOf(screen, "Symbol10_28").find("frame=3/8 stopped"), std::string::npos);
        // The swipe area keeps its handler while a movie is shown and is merely hidden; back on
        // the list it is visible again and swipes work.
        EXPECT_EQ(lineWith(screen, "aa SwipeArea"), "aa SwipeArea frame=1/1 playing hidden swipes=swipe");
    }
    auto list = section(run.out, "--list");
    EXPECT_EQ(lineWith(list, "aa SwipeArea"), "aa SwipeArea frame=1/1 playing swipes=swipe");
    auto turned = section(run.out, "--turned");
    EXPECT_EQ(lineOf(turned, "bb"), stripLine(2, 3));
    EXPECT_NE(lineOf(turned, "Symbol10copy_39"), "");
}

TEST(ShellEndToEnd, SectionButtonsStayLiveWhileAMovieIsShown) {
    AppHarness app;
    storeFirstAqsaMovie(app);
    // The trace of the tap is closed by the bare marker before the 300 frames run, so only the
    // tap's own two lines are compared.
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\necho --movie\nshow\n" +
                       "echo --tap\ntap Persons\necho --\n" + frames(300) + "echo --persons\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto movie = section(run.out, "--movie");
    EXPECT_NE(lineOf(movie, "Symbol10_28").find("frame=3/8"), std::string::npos);
    EXPECT_EQ(lineOf(movie, "Persons"), buttonLine("Persons", false, true));
    EXPECT_EQ(traceLines(section(run.out, "--tap")), (std::vector<std::string>{soundsStopped, request}));
    auto persons = section(run.out, "--persons");
    EXPECT_EQ(lineOf(persons, "index"), menuLine(526, false));
    EXPECT_EQ(lineOf(persons, "bb"), stripLine(1, 5));
    // The menu has left Aqsa for good: neither its page nor the movie that was playing remains in
    // the listing.
    EXPECT_EQ(lineOf(persons, "Symbol10_28"), "");
    EXPECT_EQ(lineOf(persons, "Movie"), "");
}

TEST(ShellEndToEnd, SectionLeftAndEnteredAgainShowsItsPage1) {
    AppHarness app;
    // Both sections are turned away from page 1 before they are left, Aqsa by two swipes and
    // Persons by one. A pager that remembered its page would then show on the return.
    auto run =
        app.run(std::string(AppHarness::toMenu) + "swipe up\nswipe up\nframes 2\n" + "tap Persons\n" +
                frames(300) + "swipe up\nframes 2\necho --persons-2\nshow\n" + "tap Aqsaa\n" + frames(300) +
                "echo --aqsa\nshow\n" + "tap Persons\n" + frames(300) + "echo --persons\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Proves that Persons had been turned; without this the check for page 1 at the end would say
    // nothing.
    EXPECT_EQ(lineOf(section(run.out, "--persons-2"), "bb"), stripLine(2, 5));
    struct Want {
        const char* marker;
        int pages;
        const char* firstPage;
    };
    for (const auto& want : {Want{"--aqsa", 3, "Symbol10_28"}, Want{"--persons", 5, "Symbol10copy29_43"}}) {
        SCOPED_TRACE(want.marker);
        auto screen = section(run.out, want.marker);
        EXPECT_EQ(lineOf(screen, "bb"), stripLine(1, want.pages));
        EXPECT_NE(lineOf(screen, want.firstPage).find("frame=2/"), std::string::npos) << screen;
    }
}

TEST(ShellEndToEnd, BackKeyOnAMovieFrameExitsAtOnce) {
    AppHarness app;
    storeFirstAqsaMovie(app);
    // The marker and listing after the back key are there to be missing: the exit must stop the
    // script before it reaches them.
    auto run = app.run(std::string(AppHarness::toMenu) + "tap h1\nwait\nframes 1\necho --movie\nshow\n" +
                       "key back\necho --never\nshow\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(lineOf(section(run.out, "--movie"), "Symbol10_28").find("frame=3/8"), std::string::npos);
    auto trace = traceLines(run.out);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "* exit");
    EXPECT_EQ(run.out.find("--never"), std::string::npos);
}
