// The screen and the touch screen through the host's scripted mode: clicks and drags at stage
// points found with `bounds`, and screenshots probed pixel by pixel.

#include "runtime/display/Rect.h"
#include "tests/support/AppHarness.h"
#include "tests/support/PngImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace tulvaro;
using namespace tulvaro::test;

namespace {

const std::string aqsa1 = "Aqsaa_001.swf";
// Where a High download of this movie ends up; tests also put a movie here beforehand to skip the
// download.
const std::string stored1 = "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf";

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The rectangles that `bounds PATH` printed, by path, in the order of the script's commands.
std::map<std::string, Rect> boundsOf(AppHarness& app, const std::string& script,
                                     const std::vector<std::string>& paths) {
    // The commands are appended directly, so a script passed in must end with a line break. The
    // positions found are used in a later run, which goes through the same steps again.
    std::string commands = script;
    for (const auto& path : paths)
        commands += "bounds " + path + "\n";
    auto run = app.run(commands);
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, Rect> rects;
    std::istringstream in(run.out);
    std::string line;
    std::size_t next = 0;
    // The output does not say which path a rectangle belongs to, so the order of the commands
    // decides.
    while (std::getline(in, line) && next < paths.size()) {
        std::istringstream words(line);
        Rect r;
        std::string extra;
        // Takes only lines of exactly four numbers: "12 40 100 30" counts, while a fifth word or a
        // leading name rules a line out.
        if (words >> r.x >> r.y >> r.width >> r.height && !(words >> extra))
            rects[paths[next++]] = r;
    }
    // Catches a path that printed no rectangle, which would also have shifted the ones after it. A
    // path given twice fails here too, as the map holds it once.
    EXPECT_EQ(rects.size(), paths.size()) << run.out;
    return rects;
}

// A rectangle at 10,20 that is 100 wide and 40 high gives "60 40".
std::string middle(const Rect& r) {
    return std::to_string(r.x + r.width / 2) + " " + std::to_string(r.y + r.height / 2);
}

std::string click(const Rect& r) {
    return "click " + middle(r) + "\n";
}

// A file that can't be opened gives an empty string, so a caller comparing two files has to check
// for that first.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The comparisons below use the same rectangle on both images, so a difference comes from the
// pixels and not from the size.
std::vector<PngImage::Pixel> regionOf(const PngImage& image, const Rect& r) {
    return image.region(r.x, r.y, r.width, r.height);
}

} // namespace

TEST(ScreenEndToEnd, AClickAtTheMiddleOfASectionButtonChangesSectionAndTheInertOneOnlyAsks) {
    AppHarness app;
    // One run to find the buttons, a second to click them: the coordinates have to be known before
    // the script is written.
    auto at = boundsOf(app, AppHarness::toMenu, {"Persons", "Aqsaa"});
    // The echoed words mark off stretches of the output, which section later picks out by name.
    auto run = app.run(std::string(AppHarness::toMenu) + "echo --click inert\n" + click(at["Aqsaa"]) +
                       "frames 5\necho --inert\nshow\necho --click live\n" + click(at["Persons"]) +
                       "echo --persons\nframes 300\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // A click is one tap: on the inert button it only makes the permission request.
    auto inertTrace = traceLines(section(run.out, "--click inert"));
    // Exactly one line also rules out the stopping of sounds that a change of section brings.
    ASSERT_EQ(inertTrace.size(), 1u) << run.out;
    EXPECT_TRUE(has(inertTrace[0], "* permission request"));
    EXPECT_TRUE(has(lineOf(section(run.out, "--inert"), "index"), "frame=267/1283 stopped")) << run.out;
    auto liveTrace = traceLines(section(run.out, "--click live"));
    // Changing section stops the sounds first and then asks for permission, in that order.
    ASSERT_EQ(liveTrace.size(), 2u) << run.out;
    EXPECT_EQ(liveTrace[0], "* sounds stopped");
    EXPECT_TRUE(has(liveTrace[1], "* permission request"));
    auto persons = section(run.out, "--persons");
    // Whole lines are compared, so the missing taps= matters: the button of the section now open
    // has no tap handler, while the one left behind has its handler back.
    EXPECT_EQ(lineOf(persons, "Persons"), "Persons SectionButton frame=2/2 stopped");
    EXPECT_EQ(lineOf(persons, "Aqsaa"), "Aqsaa SectionButton frame=1/2 stopped taps=gotoAqsaa");
    EXPECT_TRUE(has(lineOf(persons, "index"), "frame=526/1283 stopped")) << persons;
}

TEST(ScreenEndToEnd, ClicksOpenTheChoiceDownloadPlayAndGoBack) {
    AppHarness app;
    Bytes high = app.serveBoth("Aqsa", aqsa1);
    // The back button is on the movie frames only: a movie of slot 2, stored, leads there.
    Bytes movie2 = AppHarness::movieBytes("Aqsaa_002.swf High");
    app.store("/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_002.swf", movie2);
    app.expect(Quality::High, "Aqsa", "Aqsaa_002.swf", movie2);
    auto list = boundsOf(app, AppHarness::toMenu, {"dl1", "h1"});
    // Plays the stored movie first just to learn where the back button is. The main run reaches
    // the same frame through slot 1 and clicks at that place.
    auto movie =
        boundsOf(app, std::string(AppHarness::toMenu) + "tap h2\nwait\nframes 2\n", {"Symbol10_28/bb"});

    // The same button is clicked twice with different results: the first click downloads the
    // movie, the second plays the stored file. The wait between them lets the download finish, and
    // the `show` after it catches the button's stored look.
    auto run = app.run(std::string(AppHarness::toMenu) + click(list["dl1"]) + "echo --choice\nshow\n" +
                       click(list["h1"]) + "wait\necho --stored\nshow\n" + click(list["h1"]) +
                       "wait\nframes 2\necho --movie\nshow\n" + click(movie["Symbol10_28/bb"]) +
                       "frames 2\necho --back\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto choice = section(run.out, "--choice");
    // Opening the choice gives the quality buttons their tap handlers and hides the download
    // button, whose own handler stays registered.
    EXPECT_EQ(lineOf(choice, "h1"), "h1 QualityButton frame=1/3 stopped taps=clickM");
    EXPECT_EQ(lineOf(choice, "l1"), "l1 QualityButton frame=1/2 stopped taps=clickMM");
    EXPECT_EQ(lineOf(choice, "dl1"), "dl1 DownloadButton hidden taps=showQuality1");
    EXPECT_EQ(app.read(stored1), high);
    EXPECT_TRUE(has(run.out, "* http GET " + app.server().url("/Tulvaro/High/Aqsa/" + aqsa1)));
    EXPECT_EQ(lineOf(section(run.out, "--stored"), "h1"), "h1 QualityButton frame=3/3 stopped taps=clickM");
    EXPECT_TRUE(has(lineOf(section(run.out, "--movie"), "Symbol10_28"), "frame=3/8 stopped"));
    // Back from the movie on frame 3 to the list on frame 2.
    EXPECT_TRUE(has(lineOf(section(run.out, "--back"), "Symbol10_28"), "frame=2/8 stopped"));
}

TEST(ScreenEndToEnd, AnUpwardDragTurnsAListedPageButNotAMovieAndASidewaysOneNothing) {
    AppHarness app;
    Bytes movie = AppHarness::movieBytes("Aqsaa_001.swf High");
    app.store(stored1, movie);
    app.expect(Quality::High, "Aqsa", aqsa1, movie);
    auto at = boundsOf(app, AppHarness::toMenu, {"pager1/aa"});
    const Rect& area = at["pager1/aa"];
    // The vertical drags run between a quarter and three quarters of the height. An area from 100
    // to 500 gives 200 and 400, so both ends stay well inside it.
    int x = area.x + area.width / 2, top = area.y + area.height / 4, bottom = area.y + area.height * 3 / 4;
    // The two frames after the drag give a page turn time to happen before the next command.
    auto drag = [&](int x1, int y1, int x2, int y2) {
        return "drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
               std::to_string(y2) + "\nframes 2\n";
    };
    // The sideways drag also drops by 10, so it is the larger direction that has to decide. The
    // downward drag before the tap turns the strip back to page 1, so that a page turned by the
    // drag over the movie would show as 2/3.
    auto run = app.run(std::string(AppHarness::toMenu) + drag(x - 100, top, x + 100, top + 10) +
                       "echo --sideways\nshow\n" + drag(x, bottom, x, top) + "echo --up\nshow\n" +
                       drag(x, top, x, bottom) + "tap h1\nwait\nframes 2\n" + drag(x, bottom, x, top) +
                       "echo --movie\nshow\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(lineOf(section(run.out, "--sideways"), "bb"), "PageStrip frame=1/3"));
    EXPECT_TRUE(has(lineOf(section(run.out, "--up"), "bb"), "PageStrip frame=2/3"));
    auto onMovie = section(run.out, "--movie");
    EXPECT_TRUE(has(lineOf(onMovie, "bb"), "PageStrip frame=1/3")) << onMovie;
    EXPECT_TRUE(has(lineOf(onMovie, "Symbol10_28"), "frame=3/8 stopped")) << onMovie;
}

TEST(ScreenEndToEnd, TheMenuScreenshotMarksTheSelectedButtonAndIsTheSameEveryTime) {
    std::vector<std::string> pictures;
    std::map<std::string, Rect> at;
    // Each round has a harness of its own, so equal pictures can't come from state left by the
    // first.
    for (int i = 0; i < 2; ++i) {
        AppHarness app;
        auto file = app.deviceRoot().parent_path() / "menu.png";
        // The screenshot is part of the script, so one run gives both the picture and the
        // rectangles to probe it with.
        at = boundsOf(app, std::string(AppHarness::toMenu) + "screenshot " + file.string() + "\n",
                      {"Aqsaa", "Persons", "City"});
        pictures.push_back(bytesOf(file));
        // Looking at the pixels once is enough, since the files are compared byte for byte
        // afterwards.
        if (i == 0) {
            PngImage image(file);
            EXPECT_EQ(image.width(), 480);
            EXPECT_EQ(image.height(), 800);
            // A corner of each button, clear of its caption.
            auto corner = [&](const std::string& name) { return image.at(at[name].x + 3, at[name].y + 3); };
            // The selected button stands out, while two that are not selected share one look.
            EXPECT_NE(corner("Aqsaa"), corner("Persons"));
            EXPECT_EQ(corner("Persons"), corner("City"));
        }
    }
    // Two files that could not be read would compare as equal, so this comes first.
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(ScreenEndToEnd, ScreenshotsShowTheChoiceAndThePercentageAsItCounts) {
    AppHarness app;
    // Both downloads stop part of the way, a quarter and a half, and then time out: the slot stays
    // busy with the last percentage.
    app.serveBoth("Aqsa", aqsa1, 40000);
    // 10000 of 40000 bytes is the 25% expected below.
    app.server().setFault("/Tulvaro/High/Aqsa/" + aqsa1, TestServer::Fault::stallAfter(10000));
    // The fault needs a count of bytes, so the Low movie is built here just to measure it;
    // stalling after half its size gives 50%.
    std::size_t lowSize = AppHarness::movieBytes(aqsa1 + " Low", 20000).size();
    app.server().setFault("/Tulvaro/Low/Aqsa/" + aqsa1, TestServer::Fault::stallAfter(lowSize / 2));
    auto dir = app.deviceRoot().parent_path();
    auto shot = [&](const std::string& name) { return "screenshot " + (dir / name).string() + "\n"; };
    // The short idle timeout passed with the script is what ends each wait, as neither stalled
    // download would finish by itself.
    auto run = app.run(std::string(AppHarness::toMenu) + shot("list.png") + "tap dl1\n" + shot("choice.png") +
                           "tap h1\nwait\necho --quarter\nshow\n" + shot("quarter.png") +
                           "tap l1\nwait\necho --half\nshow\n" + shot("half.png") +
                           "bounds h1\nbounds dl1\nbounds status1\nbounds loading1\n",
                       {"--http-idle-timeout", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(has(lineOf(section(run.out, "--quarter"), "status1"), "\"25%\"")) << run.out;
    ASSERT_TRUE(has(lineOf(section(run.out, "--half"), "status1"), "\"50%\"")) << run.out;
    // Starting from the last marker skips earlier output. The lines of `show` begin with names and
    // fail to parse as numbers, which leaves the four rectangles in the order they were asked for.
    std::istringstream in(run.out.substr(run.out.rfind("--half")));
    std::vector<Rect> rects;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Rect r;
        if (words >> r.x >> r.y >> r.width >> r.height)
            rects.push_back(r);
    }
    // Has to stop the test here, because the next line takes references to all four.
    ASSERT_EQ(rects.size(), 4u) << run.out;
    const Rect &h1 = rects[0], &dl1 = rects[1], &status1 = rects[2], &loading1 = rects[3];

    PngImage list(dir / "list.png"), choice(dir / "choice.png"), quarter(dir / "quarter.png"),
        half(dir / "half.png");
    // The choice look: the quality buttons change, the download button is gone.
    EXPECT_NE(regionOf(list, h1), regionOf(choice, h1));
    EXPECT_NE(regionOf(list, dl1), regionOf(choice, dl1));
    // Compares a point just inside the button's top edge with one 4 pixels to its left. Equal
    // colours mean that the background shows where the button was.
    EXPECT_EQ(choice.at(dl1.x + dl1.width / 2, dl1.y + 2), choice.at(dl1.x - 4, dl1.y + 2));
    // Busy: the indicator turns and the percentage shows, and changes as it counts.
    EXPECT_NE(regionOf(choice, loading1), regionOf(quarter, loading1));
    EXPECT_NE(regionOf(choice, status1), regionOf(quarter, status1));
    EXPECT_NE(regionOf(quarter, status1), regionOf(half, status1));
}

TEST(ScreenEndToEnd, APlayingMovieShowsInItsContainer) {
    AppHarness app;
    Bytes movie = AppHarness::movieBytes("Aqsaa_001.swf High");
    app.store(stored1, movie);
    app.expect(Quality::High, "Aqsa", aqsa1, movie);
    auto dir = app.deviceRoot().parent_path();
    // The two later pictures are four frames apart, which gives the movie time to change visibly
    // between them.
    auto run = app.run(std::string(AppHarness::toMenu) + "screenshot " + (dir / "list.png").string() +
                       "\ntap h1\nwait\nframes 3\nscreenshot " + (dir / "early.png").string() +
                       "\nframes 4\nscreenshot " + (dir / "later.png").string() + "\nbounds mc\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Picks the last line. The search starts before the closing line break: in "ab\ncd\n" it
    // begins at the d, finds the break at 2 and leaves "cd\n".
    std::istringstream in(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1));
    Rect mc;
    ASSERT_TRUE(in >> mc.x >> mc.y >> mc.width >> mc.height) << run.out;
    PngImage list(dir / "list.png"), early(dir / "early.png"), later(dir / "later.png");
    EXPECT_NE(regionOf(list, mc), regionOf(early, mc));
    // The container is a dark screen; the movie's frame and bar move on as it plays.
    EXPECT_EQ(early.at(mc.x + 20, mc.y + 20), (PngImage::Pixel{0, 0, 0}));
    // A movie that had loaded but stood still would pass the checks above and fail here.
    EXPECT_NE(regionOf(early, mc), regionOf(later, mc));
}
