// What a content page costs on the frame clock: its list entry (rebuilding the per-slot objects,
// testing the lookup paths and setting the looks), one idle tick of the whole menu while a page
// is shown, and drawing the busiest screen, so that later changes to the page or the runtime can
// be compared.

#include "catalogue/Catalogue.h"
#include "host/HostOptions.h"
#include "host/HostSetup.h"
#include "host/ObjectPath.h"
#include "page/ContentPage.h"
#include "page/ContentSettings.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"
#include "runtime/platform/Runtime.h"
#include "runtime/screen/StageCanvas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace tulvaro;

namespace {

// A device folder of the benchmark's own, so that no run sees the movies of another.
class ScratchDevice {
public:
    ScratchDevice() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tulvaro-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch device folder");
        path_ = pattern;
    }
    ~ScratchDevice() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDevice(const ScratchDevice&) = delete;
    ScratchDevice& operator=(const ScratchDevice&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Existence is all list entry tests, so any bytes will do.
    void storeMovie(const std::string& fileName) const {
        auto file = path_ / "storage/emulated/0/Kalvex/Tulvaro/Aqsa" / fileName;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "movie";
    }

private:
    std::filesystem::path path_;
};

const ContentPage* shownPage(const DisplayObject& object) {
    if (const auto* page = dynamic_cast<const ContentPage*>(&object))
        return page;
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children()) {
            if (const auto* page = shownPage(*child))
                return page;
        }
    }
    return nullptr;
}

// The first Aqsa page, six slots, with range(0) of its movies stored: back to the lead-in and the
// tick into the list.
void listEntrySixSlots(benchmark::State& state) {
    ScratchDevice device;
    const Section& aqsa = catalogue::aqsa();
    for (int k = 1; k <= state.range(0); ++k)
        device.storeMovie(aqsa.fileName(k));
    Runtime::Settings settings;
    settings.deviceRoot = device.path();
    Runtime runtime(settings);
    auto page = DisplayObject::make<ContentPage>(
        aqsa, aqsa.pages[0], std::make_shared<const ContentSettings>(ContentSettings::ofBuild()));
    runtime.stage().addChild(page);
    runtime.tick();
    for (auto _ : state) {
        page->goback();
        runtime.tick();
    }
    if (page->currentFrame() != 2 || page->isPlaying())
        state.SkipWithError("the page did not stop on its list");
}
BENCHMARK(listEntrySixSlots)->ArgName("stored")->Arg(0)->Arg(6);

// The whole app as the host starts it, ticked until the menu stands on the Aqsa section with its
// first page listed; null, and the benchmark skipped, when it does not get there.
std::unique_ptr<Runtime> appWithPageListed(benchmark::State& state, const ScratchDevice& device) {
    host::HostOptions options;
    options.deviceRoot = device.path().string();
    auto made = host::makeRuntime(options);
    if (!made) {
        state.SkipWithError(made.error().message().c_str());
        return nullptr;
    }
    std::unique_ptr<Runtime> runtime = made.release_value();
    if (auto started = host::startApp(*runtime); !started) {
        state.SkipWithError(started.error().message().c_str());
        return nullptr;
    }
    runtime->application().dispatchActivate();
    for (int i = 0; i < 370; ++i) {
        runtime->pump(std::chrono::milliseconds(0));
        runtime->tick();
    }
    runtime->pump(std::chrono::milliseconds(0));
    const ContentPage* page = shownPage(runtime->stage());
    if (!page || page->currentFrame() != 2) {
        state.SkipWithError("no content page is listed after start-up");
        return nullptr;
    }
    return runtime;
}

// One idle tick of everything on the stage.
void menuTickWithPageShown(benchmark::State& state) {
    ScratchDevice device;
    auto runtime = appWithPageListed(state, device);
    if (!runtime)
        return;
    for (auto _ : state)
        runtime->tick();
}
BENCHMARK(menuTickWithPageShown);

// One whole screen drawn into the off-screen surface: the six-slot page with every control of
// every slot shown (mark, download button, both quality buttons, the busy indicator turning, a
// percentage), the no-network notice over them, the section buttons and the page position.
void drawBusiestScreen(benchmark::State& state) {
    ScratchDevice device;
    auto runtime = appWithPageListed(state, device);
    if (!runtime)
        return;
    Stage& stage = runtime->stage();
    auto find = [&](const std::string& path) { return host::findByPath(stage, path).object; };
    for (int k = 1; k <= 6; ++k) {
        auto n = std::to_string(k);
        find("loading" + n)->setVisible(true);
        static_cast<TextField*>(find("status" + n))->setText(std::to_string(k * 16) + "%");
    }
    static_cast<MovieClip*>(find("Symbol10_28/ww"))->gotoAndStop(2);
    auto canvas = StageCanvas::create(stage);
    if (!canvas) {
        state.SkipWithError(canvas.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        // The busy indicators turn, so that every frame draws anew.
        runtime->tick();
        (*canvas)->update(true);
    }
}
BENCHMARK(drawBusiestScreen)->Unit(benchmark::kMicrosecond);

} // namespace
