#include "page/ContentPage.h"

#include "page/ContentSettings.h"
#include "page/PageArt.h"
#include "page/SlotNames.h"
#include "runtime/base/Trace.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/net/ReachabilityMonitor.h"
#include "runtime/net/UrlLoader.h"
#include "runtime/platform/Runtime.h"

#include <exception>

namespace tulvaro {

namespace {

// Rounds loaded / total to a whole percentage, halves up, in integers so that 1 of 8 is 13.
std::uint64_t roundedPercent(std::uint64_t loaded, std::uint64_t total) {
    return (loaded * 200 + total) / (total * 2);
}

template <typename T> std::shared_ptr<T> as(const std::shared_ptr<DisplayObject>& object) {
    return std::static_pointer_cast<T>(object);
}

} // namespace

ContentPage::ContentPage(const Section& section, const PageRow& row,
                         std::shared_ptr<const ContentSettings> settings)
    : MovieClip(std::string(row.className), row.slotCount + 2), section_(section),
      settings_(std::move(settings)), n_(row.slotCount), slots_(static_cast<std::size_t>(row.slotCount)) {
    for (int k = 1; k <= n_; ++k) {
        auto& s = slot(k);
        s.fileName = section.fileName(row.firstMovie + k - 1);
        s.paths = moviePaths(settings_->contentBaseAddress, section.folder, s.fileName);
    }
    placeControls();
    // Scripts on the list and the movie frames only; the lead-in plays on into the list.
    addFrameScript(2, [this] { listEntry(); });
    for (int k = 1; k <= n_; ++k)
        addFrameScript(k + 2, [this, k] { movieEntry(k); });
}

ContentPage::~ContentPage() = default;

template <typename T>
void ContentPage::placeEachSlot(SlotRole role, MovieClip::Factory factory, std::shared_ptr<T> Slot::*member,
                                bool onMovieFrame) {
    for (int k = 1; k <= n_; ++k) {
        int frame = onMovieFrame ? k + 2 : 2;
        Slot& s = slot(k);
        place(slotName(role, k), frame, frame, factory,
              [&s, member](const auto& o) { s.*member = as<T>(o); });
    }
}

void ContentPage::placeControls() {
    place("bb", 3, n_ + 2, art::makeBackButton, [this](const auto& o) { bb_ = as<SimpleButton>(o); });
    // The list's controls live on the list frame only: each entry into it makes them afresh, so a
    // slot's download button and mark show again as drawn after a movie.
    placeEachSlot(SlotRole::Mark, art::makeMark, &Slot::check);
    placeEachSlot(SlotRole::DownloadButton, art::makeDownloadButton, &Slot::dl);
    placeEachSlot(SlotRole::HighButton, art::makeHighButton, &Slot::h);
    placeEachSlot(SlotRole::LowButton, art::makeLowButton, &Slot::l);
    placeEachSlot(SlotRole::BusyIndicator, art::makeBusyIndicator, &Slot::loading);
    placeEachSlot(SlotRole::MovieContainer, art::makeMovieContainer, &Slot::mc, true);
    placeEachSlot(SlotRole::PercentText, art::makePercentText, &Slot::status);
    place("ww", 2, 2, art::makeNoNetworkNotice, [this](const auto& o) { ww_ = as<MovieClip>(o); });
}

void ContentPage::setSwipeAreaVisible(bool visible) {
    // The page reaches up the display tree to its pager's swipe area and nowhere else.
    auto* strip = parent();
    auto* pager = strip ? strip->parent() : nullptr;
    if (!pager)
        return;
    if (auto aa = pager->childByName("aa"))
        aa->setVisible(visible);
}

void ContentPage::listEntry() {
    auto& runtime = Runtime::current();
    auto self = shared_from_this();
    stop();
    setSwipeAreaVisible(true);
    runtime.sounds().stopAll();
    for (auto& s : slots_) {
        if (s.myloader)
            s.myloader->unloadAndStop();
    }
    for (auto& s : slots_)
        s.myloader = DisplayObject::make<Loader>();
    for (auto& s : slots_)
        s.inFileStream.emplace();
    for (auto& s : slots_)
        s.swfBytes = Bytes{};
    for (auto& s : slots_)
        s.loaderContext = LoaderContext{};
    monitor_ = ReachabilityMonitor::create(settings_->probeAddress, runtime.http());
    count_ = 0;
    for (auto& s : slots_) {
        s.firstLookup.emplace(FileReference::device(runtime.files(), s.paths.firstLookup));
        s.secondLookup.emplace(FileReference::device(runtime.files(), s.paths.secondLookup));
    }
    for (auto& s : slots_) {
        if (s.firstLookup->exists() || s.secondLookup->exists()) {
            s.h->gotoAndStop(3);
            s.l->gotoAndStop(2);
            s.check->setVisible(false);
            s.dl->setVisible(false);
        } else {
            s.h->gotoAndStop(2);
            s.l->gotoAndStop(2);
            s.check->gotoAndStop(1);
        }
    }
    for (auto& s : slots_)
        s.loading->setVisible(false);
    for (int k = 1; k <= n_; ++k) {
        auto& s = slot(k);
        s.dl->taps().add(self, slotName(SlotRole::DownloadButtonHandler, k),
                         [this, k](const TapEvent&) { showQuality(k); });
        s.h->taps().add(self, slotName(SlotRole::HighButtonHandler, k),
                        [this, k](const TapEvent&) { clickQuality(k, Quality::High); });
        s.l->taps().add(self, slotName(SlotRole::LowButtonHandler, k),
                        [this, k](const TapEvent&) { clickQuality(k, Quality::Low); });
    }
}

void ContentPage::showQuality(int k) {
    auto& s = slot(k);
    s.dl->setVisible(false);
    s.check->setVisible(false);
    s.h->gotoAndStop(1);
    s.l->gotoAndStop(1);
}

void ContentPage::movieEntry(int k) {
    stop();
    setSwipeAreaVisible(false);
    if (count_ == k) {
        Runtime::current().sounds().stopAll();
        slot(k).mc->addChild(slot(k).myloader);
        count_ = 0;
    }
    bb_->taps().add(shared_from_this(), "goback", [this](const TapEvent&) { goback(); });
}

void ContentPage::goback() {
    gotoAndPlay(1);
}

void ContentPage::giveDownloadButtons() {
    auto self = shared_from_this();
    for (int k = 1; k <= n_; ++k)
        slot(k).dl->taps().add(self, slotName(SlotRole::DownloadButtonHandler, k),
                               [this, k](const TapEvent&) { showQuality(k); });
}

void ContentPage::takeDownloadButtons() {
    for (int k = 1; k <= n_; ++k)
        slot(k).dl->taps().remove(this, slotName(SlotRole::DownloadButtonHandler, k));
}

void ContentPage::clickQuality(int k, Quality quality) {
    auto& s = slot(k);
    takeDownloadButtons();
    s.h->gotoAndStop(2);
    s.l->gotoAndStop(2);
    s.loading->setVisible(true);
    Runtime::current().sounds().stopAll();
    std::string name = slotName(
        quality == Quality::High ? SlotRole::HighReachabilityHandler : SlotRole::LowReachabilityHandler, k);
    std::weak_ptr<ReachabilityMonitor> on = monitor_;
    monitor_->status().add(shared_from_this(), name, [this, k, quality, on](bool available) {
        netConnectivity(k, quality, available, on);
    });
    monitor_->start();
}

void ContentPage::netConnectivity(int k, Quality quality, bool available,
                                  const std::weak_ptr<ReachabilityMonitor>& on) {
    // Keeps the page and the monitor this handler answers alive to the end of the handler, which
    // removes itself from the monitor.
    auto self = shared_from_this();
    auto monitor = on.lock();
    if (!monitor)
        return;
    std::string name = slotName(
        quality == Quality::High ? SlotRole::HighReachabilityHandler : SlotRole::LowReachabilityHandler, k);
    auto& s = slot(k);
    if (s.firstLookup->exists()) {
        playFromFile(k, *s.firstLookup, name, monitor);
    } else if (s.secondLookup->exists()) {
        playFromFile(k, *s.secondLookup, name, monitor);
    } else if (available) {
        download(k, quality);
        monitor->status().remove(this, name);
        monitor->stop();
    } else {
        noNetwork();
        monitor->status().remove(this, name);
        monitor->stop();
    }
}

bool ContentPage::matchesDigest(int k, const Bytes& bytes) const {
    // The digest needs a little memory of libcrypto's; bytes that cannot be checked do not pass.
    try {
        return settings_->digests.matches(section_.folder, slots_[index(k)].fileName, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

void ContentPage::playFromFile(int k, const FileReference& file, const std::string& handler,
                               const std::shared_ptr<ReachabilityMonitor>& monitor) {
    auto& s = slot(k);
    // No movie can be larger than the largest download: a larger file is refused unread.
    bool read = s.inFileStream->open(file, FileMode::Read).ok() &&
                s.inFileStream->readAll(s.swfBytes, kMaxMovieBytes).ok();
    // Closed whatever the read found; closing a read stream only lets go of the file.
    read = s.inFileStream->close().ok() && read;
    // A stored file that cannot be read, or whose bytes match neither expected digest, is refused:
    // its code never runs and the slot stays busy.
    if (!read || !matchesDigest(k, s.swfBytes)) {
        monitor->status().remove(this, handler);
        monitor->stop();
        return;
    }
    s.loaderContext.allowCodeImport = true;
    s.myloader->loadBytes(s.swfBytes, s.loaderContext);
    count_ = k;
    monitor->status().remove(this, handler);
    gotoAndStop(k + 2);
    monitor->stop();
}

void ContentPage::download(int k, Quality quality) {
    auto self = std::static_pointer_cast<ContentPage>(shared_from_this());
    auto urlLoader = UrlLoader::create(Runtime::current().http());
    // The request holds the page, not the other way round: a download outlives a page that was
    // turned away, and still writes its text, its looks and its file.
    urlLoader->progress().add(self, "onProgress", [this, k](std::uint64_t loaded, std::uint64_t total) {
        progress(k, loaded, total);
    });
    urlLoader->complete().add(self, "complete_handler", [this, k](const Bytes& data) { complete(k, data); });
    // Every download comes from the content server: a redirect that leaves it fails the download.
    urlLoader->load(slot(k).paths.download(quality), settings_->contentBaseAddress);
}

void ContentPage::noNetwork() {
    ww_->gotoAndPlay(2);
}

void ContentPage::progress(int k, std::uint64_t loaded, std::uint64_t total) {
    // Without a length the text keeps what it held; the client's last event reports the total.
    if (total == 0)
        return;
    slot(k).status->setText(std::to_string(roundedPercent(loaded, total)) + "%");
}

void ContentPage::complete(int k, const Bytes& data) {
    auto& s = slot(k);
    auto file = Runtime::current().files().userDirectory().resolve(s.paths.saveRelative);
    // Bytes that match neither expected digest (a captive portal, a corrupted transfer) are no
    // movie: like a failed download, they are not saved and the slot stays busy.
    if (!matchesDigest(k, data)) {
        Runtime::current().trace().emit("refused " + file.devicePath() + " digest-mismatch");
        return;
    }
    if (!save(file, data))
        return;
    if (s.status->text() == "100%") {
        s.loading->setVisible(false);
        s.status->setVisible(false);
        s.h->gotoAndStop(3);
        giveDownloadButtons();
    }
}

bool ContentPage::save(const FileReference& file, const Bytes& data) {
    FileStream fileStream;
    if (!fileStream.open(file, FileMode::Write).ok())
        return false;
    // Closed after a failed write too: the close discards the file and traces why.
    bool written = fileStream.write(data).ok();
    bool closed = fileStream.close().ok();
    return written && closed;
}

} // namespace tulvaro
