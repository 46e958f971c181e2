/*
 * Runs one download at a time, into memory or through a StreamedSave into a file. Either way the
 * load before is given up first, then the client gets callbacks that pass its events on to the
 * registered handlers. Whether save_ is set tells the completion which way the body went.
 */
#include "runtime/net/UrlLoader.h"

#include "runtime/net/StreamedSave.h"

#include <utility>
#include <vector>

namespace tulvaro {

std::shared_ptr<UrlLoader> UrlLoader::create(HttpClient& client) {
    return std::shared_ptr<UrlLoader>(new UrlLoader(client));
}

UrlLoader::~UrlLoader() = default;

void UrlLoader::load(const std::string& url, std::string redirectOrigin) {
    close();
    HttpRequestSpec spec;
    spec.url = url;
    spec.redirectOrigin = std::move(redirectOrigin);
    start(std::move(spec));
}

void UrlLoader::loadInto(const std::string& url, std::string redirectOrigin, FileReference target,
                         std::vector<Sha256Digest> accepted) {
    close();
    HttpRequestSpec spec;
    spec.url = url;
    spec.redirectOrigin = std::move(redirectOrigin);
    save_ = StreamedSave::create(client_.loop(), std::move(target), std::move(accepted));
    spec.sink = save_;
    start(std::move(spec));
}

void UrlLoader::start(HttpRequestSpec spec) {
    // Each callback holds the loader and its registrations: the client keeps them alive exactly
    // while the load runs.
    auto self = shared_from_this();
    std::vector<std::shared_ptr<const void>> held{progress_.hold(), complete_.hold(), failure_.hold()};
    spec.onProgress = [self, held](std::uint64_t loaded, std::uint64_t total) {
        self->progress_.dispatch(loaded, total);
    };
    spec.onComplete = [self, held](int, Bytes body) {
        if (self->save_)
            self->save_->report();
        else
            self->data_ = std::move(body);
        self->complete_.dispatch(*self);
    };
    spec.onFailure = [self, held](const std::string& reason) { self->failure_.dispatch(reason); };
    request_ = client_.start(std::move(spec));
}

void UrlLoader::close() {
    // Cancelling drops the callbacks that may hold the last reference to this loader.
    auto self = shared_from_this();
    request_.cancel();
    // Were save_ left set, a following load() would report the old save and never fill data_. The
    // bytes in data_ stay readable until the next completion in memory replaces them.
    save_.reset();
}

bool UrlLoader::saved() const {
    // After close() this is false even for a file already in place, as the save that knew is gone.
    return save_ && save_->saved();
}

} // namespace tulvaro
