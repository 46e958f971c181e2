#include "page/MovieStore.h"

#include "page/ContentSettings.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/net/UrlLoader.h"
#include "runtime/platform/Runtime.h"

namespace tulvaro {

MovieStore::MovieStore(const Section& section, const PageRow& row,
                       std::shared_ptr<const ContentSettings> settings)
    : section_(section), settings_(std::move(settings)), slots_(static_cast<std::size_t>(row.slotCount)) {
    for (int k = 1; k <= row.slotCount; ++k) {
        Slot& s = slot(k);
        s.fileName = section.fileName(row.firstMovie + k - 1);
        s.paths = moviePaths(settings_->contentBaseAddress, section.folder, s.fileName);
    }
}

void MovieStore::renew() {
    const DeviceFileSystem& files = Runtime::current().files();
    for (auto& s : slots_)
        s.inFileStream.emplace();
    for (auto& s : slots_)
        s.swfBytes = Bytes{};
    for (auto& s : slots_) {
        s.firstLookup.emplace(FileReference::device(files, s.paths.firstLookup));
        s.secondLookup.emplace(FileReference::device(files, s.paths.secondLookup));
    }
}

const FileReference* MovieStore::stored(int k) const {
    const Slot& s = slot(k);
    if (s.firstLookup->exists())
        return &*s.firstLookup;
    if (s.secondLookup->exists())
        return &*s.secondLookup;
    return nullptr;
}

bool MovieStore::matchesDigest(const Slot& s, const Bytes& bytes) const {
    return settings_->digests.matches(section_.folder, s.fileName, bytes);
}

const Bytes* MovieStore::readVerified(int k, const FileReference& file) {
    Slot& s = slot(k);
    // No movie can be larger than the largest download: a larger file is refused unread.
    bool read = s.inFileStream->open(file, FileMode::Read).ok() &&
                s.inFileStream->readAll(s.swfBytes, kMaxMovieBytes).ok();
    // Closed whatever the read found; closing a read stream only lets go of the file.
    read = s.inFileStream->close().ok() && read;
    // A stored file that cannot be read, or whose bytes match neither expected digest, is refused:
    // its code never runs.
    return read && matchesDigest(s, s.swfBytes) ? &s.swfBytes : nullptr;
}

std::shared_ptr<UrlLoader> MovieStore::download(int k, Quality quality) const {
    const Slot& s = slot(k);
    auto file = Runtime::current().files().userDirectory().resolve(s.paths.saveRelative);
    // Bytes that match neither expected digest (a captive portal, a corrupted transfer) are no
    // movie: like a failed download, they are not saved.
    MovieDigests expected = settings_->digests.lookup(section_.folder, s.fileName);
    std::vector<Sha256Digest> accepted;
    for (const auto& digest : {expected.high, expected.low}) {
        if (digest)
            accepted.push_back(*digest);
    }
    auto urlLoader = UrlLoader::create(Runtime::current().http());
    // Every download comes from the content server: a redirect that leaves it fails the download.
    urlLoader->loadInto(s.paths.download(quality), settings_->contentBaseAddress, std::move(file),
                        std::move(accepted));
    return urlLoader;
}

} // namespace tulvaro
