#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/net/HttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tulvaro {

// A page's download of one address as raw bytes. While a load runs the client holds the loader,
// so a page may let go of it (or be dropped itself) and its handlers still get the events; once
// the load ends the loader lives only as long as someone else keeps it.
//
// A page that does keep its loader must not let the handlers hold the page strongly: the loader
// would then keep the page alive and the page the loader.
class UrlLoader : public std::enable_shared_from_this<UrlLoader> {
public:
    using ProgressHandler = std::function<void(std::uint64_t loaded, std::uint64_t total)>;
    using CompleteHandler = std::function<void(const Bytes& data)>;
    using FailureHandler = std::function<void(const std::string& reason)>;

    static std::shared_ptr<UrlLoader> create(HttpClient& client);
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    void setProgressHandler(ProgressHandler handler) { onProgress_ = std::move(handler); }
    void setCompleteHandler(CompleteHandler handler) { onComplete_ = std::move(handler); }
    void setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

    // Starts a GET of url; a load still under way is given up first, without events. With a
    // redirect origin, redirects must keep its scheme, host and port (see HttpRequestSpec).
    void load(const std::string& url, std::string redirectOrigin = {});
    // Gives up the load under way, if any, without events.
    void close();
    bool loading() const { return request_ != 0; }

private:
    explicit UrlLoader(HttpClient& client) : client_(client) {}

    HttpClient& client_;
    HttpClient::RequestId request_ = 0;
    ProgressHandler onProgress_;
    CompleteHandler onComplete_;
    FailureHandler onFailure_;
};

} // namespace tulvaro
