#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/ListenerList.h"
#include "runtime/net/HttpClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tulvaro {

// A page's download of one address as raw bytes, reported to named registrations. While a load
// runs, the request holds the loader and the owners of its registrations, so a page may let go
// of the loader, or be dropped itself, and still hear every event; once the load has ended the
// loader lives only as long as someone else keeps it.
class UrlLoader : public std::enable_shared_from_this<UrlLoader> {
public:
    static std::shared_ptr<UrlLoader> create(HttpClient& client);
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // Bytes loaded and bytes total (0 while the server gave no length).
    ListenerList<std::uint64_t, std::uint64_t>& progress() { return progress_; }
    // The received bytes.
    ListenerList<const Bytes&>& complete() { return complete_; }
    // Why the load failed.
    ListenerList<const std::string&>& failure() { return failure_; }

    // Starts a GET of url; a load still under way is given up first, without events. With a
    // redirect origin, redirects must keep its scheme, host and port (see HttpRequestSpec).
    void load(const std::string& url, std::string redirectOrigin = {});
    // Gives up the load under way, if any, without events.
    void close();
    bool loading() const { return request_.active(); }

private:
    explicit UrlLoader(HttpClient& client) : client_(client) {}

    HttpClient& client_;
    HttpRequest request_;
    ListenerList<std::uint64_t, std::uint64_t> progress_;
    ListenerList<const Bytes&> complete_;
    ListenerList<const std::string&> failure_;
};

} // namespace tulvaro
