#include "runtime/net/UrlLoader.h"

#include <utility>

namespace tulvaro {

std::shared_ptr<UrlLoader> UrlLoader::create(HttpClient& client) {
    return std::shared_ptr<UrlLoader>(new UrlLoader(client));
}

void UrlLoader::load(const std::string& url, std::string redirectOrigin) {
    close();

    HttpRequestSpec spec;
    spec.url = url;
    spec.redirectOrigin = std::move(redirectOrigin);
    // Each callback holds the loader: the client keeps it alive exactly while the load runs.
    auto self = shared_from_this();
    spec.onProgress = [self](std::uint64_t loaded, std::uint64_t total) {
        if (self->onProgress_)
            self->onProgress_(loaded, total);
    };
    spec.onComplete = [self](int, Bytes body) {
        self->request_ = 0;
        if (self->onComplete_)
            self->onComplete_(body);
    };
    spec.onFailure = [self](const std::string& reason) {
        self->request_ = 0;
        if (self->onFailure_)
            self->onFailure_(reason);
    };
    request_ = client_.start(std::move(spec));
}

void UrlLoader::close() {
    if (request_ == 0)
        return;
    HttpClient::RequestId request = request_;
    request_ = 0;
    // Cancelling drops the callbacks that may hold the last reference to this loader.
    auto self = shared_from_this();
    client_.cancel(request);
}

} // namespace tulvaro
