/*
 * Exercises a Loader on the stage of a Runtime whose folders live in a temporary directory. A test
 * starts a load with loadBytes or load, calls deliver to run the posted completion, and then
 * checks the content and the captured trace lines. Because nothing changes until deliver runs, a
 * test can unload or drop the loader between the two steps. The movies are built in memory by the
 * movie helper, which keeps the tests free of fixture files.
 */
#include "runtime/movie/Loader.h"
#include "host/authoring/SwfWriter.h"
#include "runtime/base/Trace.h"
#include "runtime/display/MovieClip.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/platform/Runtime.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tulvaro;

namespace {

// A type of its own lets dynamic_pointer_cast tell an instance of the registered class from a
// plain MovieClip.
class DocumentClip : public MovieClip {
public:
    DocumentClip() : MovieClip("Doc", 4) {}
};

Bytes movie(int frames, std::optional<std::string> documentClass,
            SwfCompression compression = SwfCompression::None) {
    SwfSpec spec;
    spec.frameCount = frames;
    // The label sits on frame 2, so callers must ask for at least two frames.
    spec.labels.emplace(2, "two");
    spec.documentClass = std::move(documentClass);
    spec.compression = compression;
    return writeSwf(spec);
}

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() : runtime(settings()) {
        // "Doc" is the one class defined here; any other document class name, such as
        // "NotInTheApp", has to fall back to a plain clip.
        runtime.classes().define("Doc", [] { return DisplayObject::make<DocumentClip>(); });
        loader = DisplayObject::make<Loader>();
        runtime.stage().addChild(loader);
    }

    Runtime::Settings settings() {
        Runtime::Settings s;
        s.deviceRoot = dir / "device";
        s.packageFolder = dir / "package";
        // Created here because the ofstream that writes menu.swf does not create missing folders.
        std::filesystem::create_directories(s.packageFolder);
        return s;
    }

    LoaderContext codeAllowed() {
        LoaderContext context;
        context.allowCodeImport = true;
        return context;
    }

    void deliver() { runtime.loop().deliverPosted(); }

    // Declaration order matters: settings() reads dir while runtime is being built, and trace
    // attaches to runtime. Destruction runs the other way, so the folder outlives the runtime that
    // uses it.
    test::TempDir dir;
    Runtime runtime;
    test::TraceCapture trace{runtime.trace()};
    std::shared_ptr<Loader> loader;
};

} // namespace

TEST_F(LoaderTest, BytesLoadLaterIntoTheDocumentClassOrAPlainClipThatPlays) {
    loader->loadBytes(movie(4, "Doc"), codeAllowed());
    EXPECT_EQ(loader->content(), nullptr) << "a load completes through the event queue";
    deliver();
    EXPECT_NE(std::dynamic_pointer_cast<DocumentClip>(loader->content()), nullptr);

    // The second load must replace the first content, which is why one child is expected rather
    // than two.
    loader->loadBytes(movie(7, "NotInTheApp", SwfCompression::Zlib), codeAllowed());
    deliver();
    auto plain = std::dynamic_pointer_cast<MovieClip>(loader->content());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(loader->numChildren(), 1u);
    EXPECT_EQ(plain->totalFrames(), 7);
    EXPECT_EQ(plain->frameOfLabel("two"), 2);
    runtime.tick();
    EXPECT_EQ(plain->currentFrame(), 2);
    EXPECT_EQ(trace, (std::vector<std::string>{"load bytes ok", "load bytes ok"}));
}

TEST_F(LoaderTest, NothingLoadsWithoutCodeImportOrFromBrokenBytes) {
    loader->loadBytes(movie(3, std::nullopt), LoaderContext{});
    Bytes broken = movie(3, std::nullopt);
    broken.resize(broken.size() / 2);
    loader->loadBytes(broken, codeAllowed());
    deliver();
    EXPECT_EQ(loader->content(), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"load bytes failed", "load bytes failed"}));
}

TEST_F(LoaderTest, UnloadAndStopEmptiesStopsAndDropsALoadUnderWay) {
    loader->loadBytes(movie(5, std::nullopt), codeAllowed());
    deliver();
    // This extra owner keeps the clip alive after the unload, so its playing state can still be
    // read.
    auto held = std::dynamic_pointer_cast<MovieClip>(loader->content());
    ASSERT_TRUE(held && held->isPlaying());
    loader->unloadAndStop();
    EXPECT_EQ(loader->content(), nullptr);
    EXPECT_FALSE(held->isPlaying());

    loader->loadBytes(movie(5, std::nullopt), codeAllowed());
    loader->unloadAndStop();
    deliver();
    EXPECT_EQ(loader->content(), nullptr);
}

TEST_F(LoaderTest, ALoaderDroppedBeforeItsLoadCompletesIsLeftAlone) {
    loader->loadBytes(movie(5, std::nullopt), codeAllowed());
    // The stage and the fixture both hold the loader; both must let go before the completion is
    // delivered.
    runtime.stage().removeChild(loader.get());
    loader.reset();
    deliver();
    EXPECT_TRUE(trace.empty());
}

TEST_F(LoaderTest, PackageFilesLoadByTheirRelativePathAndNeverFromOutside) {
    auto bytes = movie(4, "Doc");
    std::ofstream(dir / "package" / "menu.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A complete movie one level above the package folder, so the failure comes from the path and
    // not from a missing or broken file.
    std::ofstream(dir / "outside.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    loader->load(URLRequest{"../outside.swf"});
    deliver();
    EXPECT_EQ(loader->content(), nullptr);
    loader->load(URLRequest{"missing.swf"});
    deliver();
    EXPECT_EQ(loader->content(), nullptr);
    loader->load(URLRequest{"menu.swf"});
    deliver();
    EXPECT_NE(std::dynamic_pointer_cast<DocumentClip>(loader->content()), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"load ../outside.swf failed", "load missing.swf failed",
                                               "load menu.swf ok"}));
}
