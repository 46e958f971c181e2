/*
 * Checks the catalogue tables and the pages built from them, without running the app. A fixture
 * sets up a Runtime over a temporary folder and registers the app's classes, and the tests create
 * pages by class name from it. Slot counts, frames, file names, download addresses and lookup
 * paths are compared partly with the tables and partly with values written out by hand, so a
 * mistake shared by table and page still shows.
 */
#include "catalogue/Catalogue.h"
#include "page/BuildSettings.h"
#include "page/ContentPage.h"
#include "page/ContentSettings.h"
#include "runtime/platform/Runtime.h"
#include "shell/AppClasses.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

using namespace tulvaro;

namespace {

// Holds what a page needs in order to exist: a device folder, a runtime and the registered
// classes. Each test gets its own fixture object, so stage and storage start fresh.
class Sections : public ::testing::Test {
protected:
    Sections() : runtime(settings()) {
        // Pages are created by name through this registry, so the registration has to come before
        // the first call of page().
        registerAppClasses(runtime.classes(),
                           std::make_shared<const ContentSettings>(ContentSettings::ofBuild()));
    }

    Runtime::Settings settings() {
        Runtime::Settings s;
        s.deviceRoot = dir.path();
        return s;
    }

    // The cast gives null when the created object is not a ContentPage, so a test can assert the
    // result before using it.
    std::shared_ptr<ContentPage> page(std::string_view className) {
        return std::dynamic_pointer_cast<ContentPage>(runtime.classes().create(className));
    }

    // Members are built in the order they are declared, and the runtime's initialiser calls
    // settings(), which reads dir. The folder must therefore stay above the runtime; it is then
    // also destroyed after it.
    test::TempDir dir;
    Runtime runtime;
};

} // namespace

TEST_F(Sections, TablesGiveFiveSectionsOfTwentyPagesAndOneHundredThreeMovies) {
    struct Want {
        const char* name;
        const char* folder;
        const char* stem;
        std::vector<int> slots;
    };
    // Rows are matched to the catalogue by position, so the order of the sections counts too.
    // Aqsa's file stem differs from its folder name: the files are called Aqsaa but lie in Aqsa.
    const Want want[] = {
        {"Aqsa", "Aqsa", "Aqsaa", {6, 6, 2}},         {"Persons", "Persons", "Persons", {6, 6, 6, 6, 2}},
        {"City", "City", "City", {6, 6, 6, 6, 2}},    {"History", "History", "History", {6, 6, 4}},
        {"Athaar", "Athaar", "Athaar", {6, 6, 6, 3}},
    };
    int movies = 0;
    const auto& sections = catalogue::sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& section = *sections[i];
        SCOPED_TRACE(section.name);
        EXPECT_EQ(section.name, want[i].name);
        EXPECT_EQ(section.folder, want[i].folder);
        EXPECT_EQ(section.stem, want[i].stem);
        std::vector<int> slots;
        // The movie number the next page must start with. For Aqsa's slots 6, 6 and 2 it runs 1,
        // 7, 13.
        int next = 1;
        for (const auto& row : section.pages) {
            slots.push_back(row.slotCount);
            // The runs of a section's pages join without gap or overlap.
            EXPECT_EQ(row.firstMovie, next);
            next += row.slotCount;
        }
        EXPECT_EQ(slots, want[i].slots);
        movies += section.movieCount();
    }
    // The sections hold 14, 26, 26, 16 and 21 movies.
    EXPECT_EQ(movies, 103);
}

TEST_F(Sections, EveryPageHasItsClassFramesScriptsAndMoviePaths) {
    // Sets drop duplicates, so their sizes at the end prove that the 20 pages have distinct class
    // names and the 103 movies distinct save paths. Two movies sharing a path would overwrite each
    // other on the device.
    std::set<std::string> classes;
    std::set<std::string> saveTargets;
    for (const Section* section : catalogue::sections()) {
        int movie = 1;
        for (const auto& row : section->pages) {
            SCOPED_TRACE(row.className);
            auto p = page(row.className);
            ASSERT_TRUE(p);
            classes.insert(p->className());
            const int n = row.slotCount;
            EXPECT_EQ(p->slotCount(), n);
            EXPECT_EQ(p->totalFrames(), n + 2);
            // Every frame but the first carries a script. A page of two slots has four frames, and
            // its list is three long: 2, 3, 4.
            std::vector<int> scripts(static_cast<std::size_t>(n + 1));
            std::iota(scripts.begin(), scripts.end(), 2);
            EXPECT_EQ(p->scriptFrames(), scripts);
            // The slot number starts again at 1 on each page while the movie number runs on
            // through the section, so slot 1 of a second page after six slots is movie 7.
            for (int k = 1; k <= n; ++k, ++movie) {
                std::string file = section->fileName(movie);
                std::string tail = std::string(section->folder) + "/" + file;
                const auto& paths = p->paths(k);
                EXPECT_EQ(p->fileName(k), file);
                EXPECT_EQ(paths.downloadHigh,
                          std::string(settings::contentBaseAddress()) + "/Tulvaro/High/" + tail);
                EXPECT_EQ(paths.downloadLow,
                          std::string(settings::contentBaseAddress()) + "/Tulvaro/Low/" + tail);
                EXPECT_EQ(paths.saveRelative, "Kalvex/Tulvaro/" + tail);
                EXPECT_EQ(paths.firstLookup, "/storage/emulated/0/Kalvex/Tulvaro/" + tail);
                EXPECT_EQ(paths.secondLookup, "/storage/sdcard0/Kalvex/Tulvaro/" + tail);
                saveTargets.insert(paths.saveRelative);
            }
        }
    }
    EXPECT_EQ(classes.size(), 20u);
    EXPECT_EQ(saveTargets.size(), 103u);
}

TEST_F(Sections, WorkedExamplesLandOnTheirPageAndSlot) {
    struct Case {
        const char* className;
        int slot;
        const char* file;
        const char* tail;
    };
    // Written out by hand instead of derived from the catalogue. City's fifth page follows four
    // pages of six, so its slot 1 is movie 25; History's third page follows twelve movies, so its
    // slot 4 is movie 16.
    const Case cases[] = {
        {"Symbol10copy34_54", 1, "City_025.swf", "City/City_025.swf"},
        {"Symbol10copy37_59", 1, "History_013.swf", "History/History_013.swf"},
        {"Symbol10copy43_65", 1, "Athaar_019.swf", "Athaar/Athaar_019.swf"},
        {"Symbol10copy25_44", 1, "Persons_007.swf", "Persons/Persons_007.swf"},
        {"Symbol10copy31_51", 6, "City_012.swf", "City/City_012.swf"},
        {"Symbol10copy_39", 1, "Aqsaa_007.swf", "Aqsa/Aqsaa_007.swf"},
        {"Symbol10copy2_40", 2, "Aqsaa_014.swf", "Aqsa/Aqsaa_014.swf"},
        {"Symbol10copy28_47", 2, "Persons_026.swf", "Persons/Persons_026.swf"},
        {"Symbol10copy37_59", 4, "History_016.swf", "History/History_016.swf"},
        {"Symbol10copy43_65", 3, "Athaar_021.swf", "Athaar/Athaar_021.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto p = page(c.className);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->fileName(c.slot), c.file);
        EXPECT_EQ(p->paths(c.slot).downloadHigh,
                  std::string(settings::contentBaseAddress()) + "/Tulvaro/High/" + c.tail);
        EXPECT_EQ(p->paths(c.slot).firstLookup, std::string("/storage/emulated/0/Kalvex/Tulvaro/") + c.tail);
        EXPECT_EQ(p->paths(c.slot).secondLookup, std::string("/storage/sdcard0/Kalvex/Tulvaro/") + c.tail);
    }
}

TEST_F(Sections, ShortPagesNameNoSlotAboveTheirCount) {
    for (const char* className : {"Symbol10copy2_40", "Symbol10copy28_47", "Symbol10copy34_54",
                                  "Symbol10copy37_59", "Symbol10copy43_65"}) {
        SCOPED_TRACE(className);
        auto p = page(className);
        // The page is put on the stage before its frames are stepped through, and taken off again
        // below so that the next page stands there alone.
        runtime.stage().addChild(p);
        const int n = p->slotCount();
        // Names are gathered over all frames, since a child may exist on some frames only. A part
        // that appears just once for a slot above the count is still caught.
        std::set<std::string> names;
        for (int frame = 1; frame <= p->totalFrames(); ++frame) {
            p->gotoAndStop(frame);
            for (const auto& child : p->children())
                names.insert(child->name());
        }
        for (int k = 1; k <= 6; ++k) {
            bool present = k <= n;
            for (std::string name : {"h", "l", "dl", "check", "loading", "status"})
                EXPECT_EQ(names.contains(name + std::to_string(k)), present) << name << k;
            // The first container has no number: slot 1 uses "mc", slot 2 "mc2".
            EXPECT_EQ(names.contains(k == 1 ? "mc" : "mc" + std::to_string(k)), present) << "mc" << k;
        }
        runtime.stage().removeChild(p.get());
    }
}
