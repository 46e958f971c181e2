#include "page/ContentPage.h"

#include "page/ContentSettings.h"
#include "page/PageArt.h"
#include "page/SlotNames.h"
#include "runtime/net/ReachabilityMonitor.h"
#include "runtime/net/UrlLoader.h"
#include "runtime/platform/Runtime.h"

namespace tulvaro {

namespace {

// Rounds loaded / total to a whole percentage, halves up, in integers so that 1 of 8 is 13.
std::uint64_t roundedPercent(std::uint64_t loaded, std::uint64_t total) {
    return (loaded * 200 + total) / (total * 2);
}

template <typename T> std::shared_ptr<T> as(const std::shared_ptr<DisplayObject>& object) {
    return std::static_pointer_cast<T>(object);
}

// The fixed name of a handler that has a High and a Low twin.
std::string twinName(Quality quality, SlotRole high, SlotRole low, int k) {
    return slotName(quality == Quality::High ? high : low, k);
}

} // namespace

ContentPage::ContentPage(const Section& section, const PageRow& row,
                         std::shared_ptr<const ContentSettings> settings)
    : MovieClip(std::string(row.className), row.slotCount + 2), store_(section, row, settings),
      settings_(std::move(settings)), n_(row.slotCount), slots_(static_cast<std::size_t>(row.slotCount)) {
    placeControls();
    std::vector<std::string> fileNames;
    for (int k = 1; k <= n_; ++k)
        fileNames.push_back(store_.fileName(k));
    art::arrangePage(*this, fileNames);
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
    stop();
    setSwipeAreaVisible(true);
    runtime.sounds().stopAll();
    for (auto& s : slots_) {
        if (s.myloader)
            s.myloader->unloadAndStop();
    }
    for (auto& s : slots_)
        s.myloader = art::makeMovieLoader();
    store_.renew();
    for (auto& s : slots_)
        s.loaderContext = LoaderContext{};
    monitor_ = ReachabilityMonitor::create(settings_->probeAddress, runtime.http());
    count_ = 0;
    for (int k = 1; k <= n_; ++k) {
        auto& s = slot(k);
        if (store_.stored(k)) {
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
        s.dl->taps().connect(this, slotName(SlotRole::DownloadButtonHandler, k), &ContentPage::showQuality,
                             k);
        s.h->taps().connect(this, slotName(SlotRole::HighButtonHandler, k), &ContentPage::clickQuality, k,
                            Quality::High);
        s.l->taps().connect(this, slotName(SlotRole::LowButtonHandler, k), &ContentPage::clickQuality, k,
                            Quality::Low);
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
    bb_->taps().connect(this, "goback", &ContentPage::goback);
}

void ContentPage::goback() {
    gotoAndPlay(1);
}

void ContentPage::giveDownloadButtons() {
    for (int k = 1; k <= n_; ++k)
        slot(k).dl->taps().connect(this, slotName(SlotRole::DownloadButtonHandler, k),
                                   &ContentPage::showQuality, k);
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
    // Bound weakly: the monitor holds its handlers, and a later list entry may replace it.
    monitor_->status().connect(
        this, twinName(quality, SlotRole::HighReachabilityHandler, SlotRole::LowReachabilityHandler, k),
        &ContentPage::netConnectivity, k, quality, std::weak_ptr<ReachabilityMonitor>(monitor_));
    monitor_->start();
}

void ContentPage::netConnectivity(int k, Quality quality, const std::weak_ptr<ReachabilityMonitor>& on,
                                  bool available) {
    // Keeps the page and the monitor this handler answers alive to the end of the handler, which
    // removes itself from the monitor.
    auto self = shared_from_this();
    auto monitor = on.lock();
    if (!monitor)
        return;
    if (const FileReference* file = store_.stored(k))
        playFromFile(k, *file);
    else if (available)
        download(k, quality);
    else
        noNetwork();
    // Each handler answers one status event, whatever its outcome.
    monitor->status().remove(
        this, twinName(quality, SlotRole::HighReachabilityHandler, SlotRole::LowReachabilityHandler, k));
    monitor->stop();
}

void ContentPage::playFromFile(int k, const FileReference& file) {
    auto& s = slot(k);
    // A stored movie that is not the one expected is refused: its code never runs and the slot
    // stays busy.
    const Bytes* swfBytes = store_.readVerified(k, file);
    if (!swfBytes)
        return;
    s.loaderContext.allowCodeImport = true;
    s.myloader->loadBytes(*swfBytes, s.loaderContext);
    count_ = k;
    gotoAndStop(k + 2);
}

void ContentPage::download(int k, Quality quality) {
    // The request holds what its handlers belong to: a download outlives a page that was turned
    // away, and still writes its text, its looks and its file.
    auto urlLoader = store_.download(k, quality);
    urlLoader->progress().connect(
        this, twinName(quality, SlotRole::HighProgressHandler, SlotRole::LowProgressHandler, k),
        &ContentPage::progress, k);
    urlLoader->complete().connect(
        this, twinName(quality, SlotRole::HighCompletionHandler, SlotRole::LowCompletionHandler, k),
        &ContentPage::complete, k);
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

void ContentPage::complete(int k, const UrlLoader& urlLoader) {
    // Bytes that are not the movie, and a save that fails, leave the slot busy.
    if (!urlLoader.saved())
        return;
    auto& s = slot(k);
    if (s.status->text() == "100%") {
        s.loading->setVisible(false);
        s.status->setVisible(false);
        s.h->gotoAndStop(3);
        giveDownloadButtons();
    }
}

} // namespace tulvaro
