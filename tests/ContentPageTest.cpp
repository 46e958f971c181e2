/*
 * Exercises content pages on a real runtime, with a loopback server and a temporary folder as the
 * device. Tests that need digests set them before they make the page, because a page is given the
 * settings current at that moment. Taps go through the stage, and the tests then tick or pump the
 * runtime until the state they wait for is reached. Device paths are turned into host paths
 * wherever a test stores, reads or deletes a file.
 */
#include "page/ContentPage.h"
#include "catalogue/Catalogue.h"
#include "page/ContentSettings.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/net/ReachabilityMonitor.h"
#include "runtime/platform/Runtime.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

using namespace tulvaro;
using namespace tulvaro::test;
using namespace std::chrono_literals;

namespace {

const std::string firstLookup1 = "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf";
// The server's path names the quality, while the device path above has no quality in it.
const std::string highPath1 = "/Tulvaro/High/Aqsa/Aqsaa_001.swf";

// Takes the first match in catalogue order and throws if there is none, so a slot count that the
// catalogue no longer has fails the test instead of being skipped.
const PageRow& firstRowWithSlots(int n) {
    for (const Section* section : catalogue::sections()) {
        for (const PageRow& row : section->pages) {
            if (row.slotCount == n)
                return row;
        }
    }
    throw std::logic_error("no page with " + std::to_string(n) + " slots");
}

// Compares addresses, not contents: the row must be the catalogue's own element, and a copy of it
// would end in the throw.
const Section& sectionOf(const PageRow& row) {
    for (const Section* section : catalogue::sections()) {
        for (const PageRow& candidate : section->pages) {
            if (&candidate == &row)
                return *section;
        }
    }
    throw std::logic_error("row of no section");
}

std::string numbered(const std::string& stem, int k) {
    return stem + std::to_string(k);
}

// Content pages on a runtime of their own, with a loopback content server and a device folder. A
// page shown sits two levels below a container that holds a swipe area `aa`, as it does in a
// section pager.
class ContentPageTest : public ::testing::Test {
protected:
    ContentPageTest() {
        std::filesystem::create_directories(dir / "device");
        Runtime::Settings settings;
        settings.deviceRoot = dir / "device";
        settings.packageFolder = dir / "package";
        runtime = std::make_unique<Runtime>(settings);
        // With no movies given, the manifest starts out empty.
        useDigests();
    }

    // The content settings of the test's server, expecting these movies (High quality).
    void useDigests(const std::vector<std::pair<std::string, Bytes>>& movies = {}) {
        std::vector<DigestEntry> digests;
        for (const auto& [fileName, bytes] : movies)
            digests.push_back({Quality::High, "Aqsa", fileName, *sha256(bytes)});
        // Replaces the settings as a whole, so digests from an earlier call are gone, while a page
        // made before keeps the object it was given.
        content = std::make_shared<const ContentSettings>(
            ContentSettings{server.url(""), server.url("/probe"), DigestManifest(digests)});
    }

    // Puts a new page on the stage and returns it on frame 2, where its controls are. The members
    // pager and aa are overwritten, so they belong to the page shown last.
    std::shared_ptr<ContentPage> showPage(const PageRow& row = catalogue::aqsa().pages[0]) {
        auto page = DisplayObject::make<ContentPage>(sectionOf(row), row, content);
        pager = DisplayObject::make<DisplayObjectContainer>("Pager");
        aa = DisplayObject::make<DisplayObject>("SwipeArea");
        aa->setName("aa");
        auto strip = DisplayObject::make<DisplayObjectContainer>("Strip");
        pager->addChild(aa);
        pager->addChild(strip);
        strip->addChild(page);
        runtime->stage().addChild(pager);
        // One tick takes the page from frame 1 to frame 2.
        runtime->tick();
        EXPECT_EQ(page->currentFrame(), 2);
        return page;
    }

    // A missing control fails the test, but the assertion leaves only this helper; the test itself
    // runs on.
    void tap(const ContentPage& page, const std::string& name) {
        auto target = page.childByName(name);
        ASSERT_TRUE(target) << name;
        runtime->stage().tap(target.get());
    }

    std::filesystem::path hostPath(const std::string& devicePath) const {
        // The leading slash has to go: joined with an absolute path, the operator would drop
        // everything to its left. "/storage/a.swf" becomes "device/storage/a.swf" under the
        // temporary folder.
        return dir / "device" / std::filesystem::path(devicePath).relative_path();
    }

    void store(const std::string& devicePath, const Bytes& bytes) {
        auto path = hostPath(devicePath);
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the helper returns.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that does not exist reads as empty bytes.
    Bytes read(const std::string& devicePath) const {
        std::ifstream in(hostPath(devicePath), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Serves a movie at the High address of Aqsa slot 1, in pieces, and expects it.
    Bytes serveTrickling(std::size_t size, std::size_t piece, std::chrono::milliseconds pause) {
        Bytes movie = AppHarness::movieBytes("Aqsaa_001.swf High", size);
        server.setBody(highPath1, std::string(movie.begin(), movie.end()));
        server.setFault(highPath1, TestServer::Fault::trickle(piece, pause));
        useDigests({{"Aqsaa_001.swf", movie}});
        return movie;
    }

    // Members are destroyed in reverse order: the objects and the runtime go first, then the
    // server, and last the folder they work in.
    TempDir dir;
    TestServer server;
    std::unique_ptr<Runtime> runtime;
    // What the pages shown from here on are given.
    std::shared_ptr<const ContentSettings> content;
    // This pointer owns the container and through it the page, so a test that wants the page
    // dropped must reset it too.
    std::shared_ptr<DisplayObjectContainer> pager;
    std::shared_ptr<DisplayObject> aa;
};

// Worked values: 1 of 8 is 12.5 and reads 13%, 199 of 200 is 99.5 and reads 100%, 994 of 1000 is
// 99.4 and reads 99%. The pair 2^40 of 2^41 does not fit in 32 bits and must still give 50%.
TEST_F(ContentPageTest, PercentageRoundsHalvesUpAndIgnoresAnUnknownTotal) {
    struct Case {
        std::uint64_t loaded, total;
        const char* text; // what the text reads afterwards
    };
    // In order: a case whose total is unknown must find the text of the case before it.
    const Case cases[] = {
        {1, 8, "13%"},      {0, 0, "13%"},  {199, 200, "100%"}, {5, 0, "100%"},
        {994, 1000, "99%"}, {1, 200, "1%"}, {3, 1000, "0%"},    {5, 1000, "1%"},
        {0, 100, "0%"},     {1, 2, "50%"},  {7, 7, "100%"},     {1ull << 40, 1ull << 41, "50%"},
    };
    auto page = showPage();
    auto status = page->childByName<TextField>("status1");
    for (const auto& c : cases) {
        // Called directly, so the text is tested without a request.
        page->progress(1, c.loaded, c.total);
        EXPECT_EQ(status->text(), c.text) << c.loaded << " of " << c.total;
    }
    // Only the slot's own text is written, and it is neither shown nor hidden.
    EXPECT_TRUE(status->visible());
    EXPECT_EQ(page->childByName<TextField>("status2")->text(), "");
}

TEST_F(ContentPageTest, HasFramesOneToNPlusTwoWithScriptsFromTheList) {
    for (int n : {2, 3, 4, 6}) {
        const PageRow& row = firstRowWithSlots(n);
        auto page = DisplayObject::make<ContentPage>(sectionOf(row), row, content);
        EXPECT_EQ(page->slotCount(), n);
        EXPECT_EQ(page->totalFrames(), n + 2) << row.className;
        std::vector<int> expected;
        // For four slots the list is 2, 3, 4, 5, 6; frame 1 has no script.
        for (int frame = 2; frame <= n + 2; ++frame)
            expected.push_back(frame);
        EXPECT_EQ(page->scriptFrames(), expected) << row.className;
        EXPECT_EQ(page->className(), row.className);
    }
}

// For three slots, frame 1 is empty, frame 2 holds 6 * 3 controls and `ww`, and frame 5 holds
// `mc3` and `bb`.
TEST_F(ContentPageTest, PlacesEachControlOnItsFrameAndNoneAboveItsSlots) {
    for (int n : {2, 3, 4, 6}) {
        auto page = showPage(firstRowWithSlots(n));
        for (int frame = 1; frame <= n + 2; ++frame) {
            std::set<std::string> expected;
            if (frame == 2) {
                for (int k = 1; k <= n; ++k) {
                    for (const char* stem : {"check", "dl", "h", "l", "loading", "status"})
                        expected.insert(numbered(stem, k));
                }
                expected.insert("ww");
            } else if (frame > 2) {
                int k = frame - 2;
                // The first slot's holder is plain `mc`; the number starts with the second, `mc2`.
                expected = {k == 1 ? "mc" : numbered("mc", k), "bb"};
            }
            page->gotoAndStop(frame);
            std::set<std::string> placed;
            for (const auto& child : page->children())
                placed.insert(child->name());
            EXPECT_EQ(placed, expected) << "n = " << n << ", frame " << frame;
        }
        // Clears the stage, so that the next page is shown on it alone.
        runtime->stage().removeChildren();
    }
}

TEST_F(ContentPageTest, PercentageCountsUpWhileTheDownloadRuns) {
    // 8192 bytes in pieces of 512 are 16 pieces, which leaves time to see the text change between
    // them.
    Bytes movie = serveTrickling(8192, 512, 4ms);
    auto page = showPage();
    tap(*page, "dl1");
    tap(*page, "h1");
    auto status = page->childByName<TextField>("status1");
    auto h1 = page->childByName<MovieClip>("h1");
    std::vector<std::string> seen;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Both conditions must hold to leave the loop: the runtime is idle and the button has reached
    // frame 3. The deadline turns a stuck download into a failed check.
    while ((runtime->busy() || h1->currentFrame() != 3) && std::chrono::steady_clock::now() < deadline) {
        runtime->pump(1ms);
        // Records a text only when it differs from the last one, so the size of the list counts
        // changes and not polls.
        if (!status->text().empty() && (seen.empty() || seen.back() != status->text()))
            seen.push_back(status->text());
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.size(), 3u) << "too few progress events to see a count";
    std::vector<int> percents;
    // stoi stops at the percent sign. The numbers are compared because as text "100%" would sort
    // before "13%".
    for (const auto& text : seen)
        percents.push_back(std::stoi(text));
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(seen.back(), "100%");
    EXPECT_EQ(h1->currentFrame(), 3);
    EXPECT_FALSE(status->visible());
    EXPECT_FALSE(page->childByName("loading1")->visible());
    EXPECT_EQ(read(firstLookup1), movie);
}

// A page that the user turned away while its request ran is held by the request alone; the
// request still writes the page's text and saves the file, and then lets the page go.
TEST_F(ContentPageTest, RequestOfADroppedPageStillSavesAndThenReleasesIt) {
    enum class DropWhen { Probing, Downloading };
    for (auto when : {DropWhen::Probing, DropWhen::Downloading}) {
        SCOPED_TRACE(when == DropWhen::Probing ? "dropped while probing" : "dropped while downloading");
        // Without this the second round would find the movie stored by the first, and its tap
        // would play it instead of downloading.
        std::filesystem::remove(hostPath(firstLookup1));
        Bytes movie = serveTrickling(4096, 512, 3ms);
        // The server lives through both rounds, so each round compares with the count at its own
        // start.
        std::size_t requestsBefore = server.requestCount(highPath1);
        auto page = showPage();
        // Held by the test so that the text can still be read once the page is gone.
        auto status = page->childByName<TextField>("status1");
        tap(*page, "h1");
        if (when == DropWhen::Downloading) {
            // A text that is no longer empty shows that the download has begun to report progress.
            ASSERT_TRUE(pumpUntil(runtime->loop(), [&] { return !status->text().empty(); }));
            ASSERT_FALSE(page->monitor()->probing());
        }
        // The weak pointer watches the page without keeping it alive. The stage, the fixture's
        // pager and the local pointer must all let go before the request can be its sole holder.
        std::weak_ptr<ContentPage> weak = page;
        runtime->stage().removeChildren();
        pager.reset();
        page.reset();
        ASSERT_FALSE(weak.expired()) << "the request must hold the page";
        ASSERT_TRUE(pumpUntil(runtime->loop(), [&] { return !runtime->busy(); }));
        EXPECT_EQ(server.requestCount(highPath1), requestsBefore + 1);
        EXPECT_EQ(read(firstLookup1), movie);
        EXPECT_EQ(status->text(), "100%");
        EXPECT_TRUE(weak.expired()) << "the finished request must let the page go";
    }
}

TEST_F(ContentPageTest, BackFromAMovieUnloadsStopsAndRebuilds) {
    Bytes movie = AppHarness::movieBytes("Aqsaa_001.swf High");
    // The movie is already stored with a matching digest, so the tap below plays it at once and
    // needs nothing from the server.
    store(firstLookup1, movie);
    useDigests({{"Aqsaa_001.swf", movie}});
    auto page = showPage();
    tap(*page, "h1");
    // The loader has no content until its loading is done, which takes turns of the loop.
    ASSERT_TRUE(pumpUntil(runtime->loop(), [&] { return page->movieLoader(1)->content() != nullptr; }));
    ASSERT_EQ(page->currentFrame(), 3);
    EXPECT_FALSE(aa->visible());
    EXPECT_EQ(page->count(), 0);
    // Kept past the rebuild, to show that the page got new ones and that the old loader was
    // emptied.
    auto oldLoader = page->movieLoader(1);
    auto oldMonitor = page->monitor();
    auto movieClip = std::dynamic_pointer_cast<MovieClip>(oldLoader->content());
    ASSERT_TRUE(movieClip);
    EXPECT_EQ(oldLoader->parent(), page->childByName("mc").get());
    // Started by the test in place of a sound of the movie's own, so that its end can be observed.
    auto sound = runtime->sounds().play("movie soundtrack");

    // Going back has two steps: the tap puts the page on frame 1 with the sound still playing, and
    // the next tick enters frame 2, by which the sound is stopped, the swipe area shown and the
    // loader replaced.
    tap(*page, "bb");
    EXPECT_EQ(page->currentFrame(), 1);
    EXPECT_TRUE(sound->playing()) << "goback itself stops no sound";
    runtime->tick();

    EXPECT_EQ(page->currentFrame(), 2);
    EXPECT_FALSE(page->isPlaying());
    EXPECT_TRUE(aa->visible());
    EXPECT_FALSE(sound->playing());
    EXPECT_EQ(oldLoader->content(), nullptr);
    EXPECT_FALSE(movieClip->isPlaying());
    EXPECT_NE(page->movieLoader(1), oldLoader);
    EXPECT_NE(page->monitor(), oldMonitor);
    EXPECT_EQ(page->count(), 0);
    // The file is still stored, so the rebuilt button stands on frame 3 again.
    EXPECT_EQ(page->childByName<MovieClip>("h1")->currentFrame(), 3);
}

} // namespace
