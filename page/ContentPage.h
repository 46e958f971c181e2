#pragma once

#include "catalogue/Section.h"
#include "page/MovieStore.h"
#include "page/Quality.h"
#include "page/SlotNames.h"
#include "runtime/base/Bytes.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/TextField.h"
#include "runtime/movie/Loader.h"

#include <memory>
#include <vector>

namespace tulvaro {

class ReachabilityMonitor;
class UrlLoader;
struct ContentSettings;

// The screen on which a section offers up to six of its movies, one per slot, and plays one of
// them inside the page. Every page of every section is this one design, filled in from a row of
// its section's page table; what it fetches and stores goes through its MovieStore.
//
// Frames: 1 the lead-in, 2 the list, k + 2 the movie frame of slot k. A slot's look lives only in
// the frames and visibility of its controls.
class ContentPage : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    ContentPage(const Section& section, const PageRow& row, std::shared_ptr<const ContentSettings> settings);

public:
    ~ContentPage() override;

    int slotCount() const { return n_; }
    int count() const { return count_; }
    const std::string& fileName(int slot) const { return store_.fileName(slot); }
    const MoviePaths& paths(int slot) const { return store_.paths(slot); }
    const std::shared_ptr<ReachabilityMonitor>& monitor() const { return monitor_; }
    const std::shared_ptr<Loader>& movieLoader(int slot) const { return slots_[index(slot)].myloader; }

    // The handlers, by slot. Each is connected under the fixed name slotName() gives its role
    // and slot, the Low twins with the quality bound.
    void showQuality(int slot);
    void clickQuality(int slot, Quality quality);
    void netConnectivity(int slot, Quality quality, const std::weak_ptr<ReachabilityMonitor>& on,
                         bool available);
    void progress(int slot, std::uint64_t loaded, std::uint64_t total);
    void complete(int slot, const UrlLoader& urlLoader);
    void goback();

private:
    struct Slot {
        // Placed controls, kept pointing at the instances on display.
        std::shared_ptr<MovieClip> check, h, l, loading, mc;
        std::shared_ptr<SimpleButton> dl;
        std::shared_ptr<TextField> status;
        // Made anew at every list entry.
        std::shared_ptr<Loader> myloader;
        LoaderContext loaderContext;
    };

    static std::size_t index(int slot) { return static_cast<std::size_t>(slot - 1); }
    Slot& slot(int k) { return slots_[index(k)]; }

    void placeControls();
    // Places one control per slot, on the list frame or on the slot's movie frame, and keeps the
    // slot's member pointing at the instance on display.
    template <typename T>
    void placeEachSlot(SlotRole role, MovieClip::Factory factory, std::shared_ptr<T> Slot::*member,
                       bool onMovieFrame = false);
    void listEntry();
    void movieEntry(int slot);
    void setSwipeAreaVisible(bool visible);
    void giveDownloadButtons();
    void takeDownloadButtons();
    void playFromFile(int slot, const FileReference& file);
    void download(int slot, Quality quality);
    void noNetwork();

    MovieStore store_;
    std::shared_ptr<const ContentSettings> settings_;
    int n_;
    std::vector<Slot> slots_;
    std::shared_ptr<SimpleButton> bb_;
    std::shared_ptr<MovieClip> ww_;
    std::shared_ptr<ReachabilityMonitor> monitor_;
    int count_ = 0;
};

} // namespace tulvaro
