#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/ListenerList.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/files/FileReference.h"
#include "runtime/net/HttpClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tulvaro {

class StreamedSave;

// A page's download of one address, as raw bytes or straight into a file, reported to named
// registrations. While a load runs, the request holds the loader and the owners of its
// registrations, so a page may let go of the loader, or be dropped itself, and still hear every
// event; once the load has ended the loader lives only as long as someone else keeps it.
class UrlLoader : public std::enable_shared_from_this<UrlLoader> {
public:
    static std::shared_ptr<UrlLoader> create(HttpClient& client);
    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // Bytes loaded and bytes total (0 while the server gave no length).
    ListenerList<std::uint64_t, std::uint64_t>& progress() { return progress_; }
    // The load has completed: its bytes are in data(), or, for a load into a file, saved() tells
    // whether the file is in place.
    ListenerList<const UrlLoader&>& complete() { return complete_; }
    // Why the load failed.
    ListenerList<const std::string&>& failure() { return failure_; }

    // Starts a GET of url into memory; a load still under way is given up first, without events.
    // With a redirect origin, redirects must keep its scheme, host and port (see HttpRequestSpec).
    void load(const std::string& url, std::string redirectOrigin = {});
    // Starts a GET of url whose body is saved to target as it arrives (see StreamedSave): the file
    // is put in place, before the completion, only when the body's SHA-256 is one of accepted.
    // The save traces its outcome right after the request's "http done".
    void loadInto(const std::string& url, std::string redirectOrigin, FileReference target,
                  std::vector<Sha256Digest> accepted);
    // Gives up the load under way, if any, without events; nothing of its file is kept.
    void close();
    bool loading() const { return request_.active(); }

    const Bytes& data() const { return data_; }
    bool saved() const;

private:
    explicit UrlLoader(HttpClient& client) : client_(client) {}

    void start(HttpRequestSpec spec);

    HttpClient& client_;
    HttpRequest request_;
    std::shared_ptr<StreamedSave> save_;
    Bytes data_;
    ListenerList<std::uint64_t, std::uint64_t> progress_;
    ListenerList<const UrlLoader&> complete_;
    ListenerList<const std::string&> failure_;
};

} // namespace tulvaro
