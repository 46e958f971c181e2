#pragma once

#include "catalogue/Section.h"
#include "page/MoviePaths.h"
#include "page/Quality.h"
#include "page/SlotNames.h"
#include "runtime/base/Bytes.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/TextField.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStream.h"
#include "runtime/movie/Loader.h"

#include <memory>
#include <optional>
#include <vector>

namespace tulvaro {

class ReachabilityMonitor;
struct ContentSettings;

// The screen on which a section offers up to six of its movies, one per slot, and plays one of
// them inside the page. Every page of every section is this one design, filled in from a row of
// its section's page table.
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
    const std::string& fileName(int slot) const { return slots_[index(slot)].fileName; }
    const MoviePaths& paths(int slot) const { return slots_[index(slot)].paths; }
    const std::shared_ptr<ReachabilityMonitor>& monitor() const { return monitor_; }
    const std::shared_ptr<Loader>& movieLoader(int slot) const { return slots_[index(slot)].myloader; }

    // The handlers, by slot; their registration names come from slotName().
    void showQuality(int slot);
    void clickQuality(int slot, Quality quality);
    void goback();
    void progress(int slot, std::uint64_t loaded, std::uint64_t total);

private:
    struct Slot {
        std::string fileName;
        MoviePaths paths;
        // Placed controls, kept pointing at the instances on display.
        std::shared_ptr<MovieClip> check, h, l, loading, mc;
        std::shared_ptr<SimpleButton> dl;
        std::shared_ptr<TextField> status;
        // Made anew at every list entry.
        std::shared_ptr<Loader> myloader;
        std::optional<FileStream> inFileStream;
        Bytes swfBytes;
        LoaderContext loaderContext;
        std::optional<FileReference> firstLookup, secondLookup;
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
    void netConnectivity(int slot, Quality quality, bool available,
                         const std::weak_ptr<ReachabilityMonitor>& on);
    // Whether the bytes are the slot's movie in either quality.
    bool matchesDigest(int slot, const Bytes& bytes) const;
    void playFromFile(int slot, const FileReference& file, const std::string& handler,
                      const std::shared_ptr<ReachabilityMonitor>& on);
    void download(int slot, Quality quality);
    void noNetwork();
    void complete(int slot, const Bytes& data);
    bool save(const FileReference& file, const Bytes& data);

    const Section& section_;
    std::shared_ptr<const ContentSettings> settings_;
    int n_;
    std::vector<Slot> slots_;
    std::shared_ptr<SimpleButton> bb_;
    std::shared_ptr<MovieClip> ww_;
    std::shared_ptr<ReachabilityMonitor> monitor_;
    int count_ = 0;
};

} // namespace tulvaro
