#pragma once

#include "catalogue/Section.h"
#include "page/MoviePaths.h"
#include "page/Quality.h"
#include "runtime/base/Bytes.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tulvaro {

class UrlLoader;
struct ContentSettings;

// The fetch-and-store work of one content page: where each slot's movie is looked for, the read
// of a stored one with its integrity check, the download of one that is not stored, and its
// save. The page calls it from its handlers; its frames and looks stay with the page.
class MovieStore {
public:
    MovieStore(const Section& section, const PageRow& row, std::shared_ptr<const ContentSettings> settings);

    const std::string& fileName(int k) const { return slot(k).fileName; }
    const MoviePaths& paths(int k) const { return slot(k).paths; }

    // At list entry: every slot's read stream, byte buffer and lookup paths, made anew.
    void renew();
    // The file that holds the slot's movie: at its first lookup path, else at its second; none
    // when neither does. Existence is the only test.
    const FileReference* stored(int slot) const;
    // Reads the file whole into the slot's byte buffer: the bytes when they are the slot's movie
    // in either quality, none when the file cannot be read or holds anything else.
    const Bytes* readVerified(int slot, const FileReference& file);
    // A request for the slot's movie in that quality from the content server, started; its
    // events go to the handlers the caller connects. The movie is saved at the slot's save path
    // as it arrives, and put in place before the completion when its bytes are the movie in either
    // quality.
    std::shared_ptr<UrlLoader> download(int slot, Quality quality) const;

private:
    struct Slot {
        std::string fileName;
        MoviePaths paths;
        // Made anew at every list entry.
        std::optional<FileStream> inFileStream;
        Bytes swfBytes;
        std::optional<FileReference> firstLookup, secondLookup;
    };

    const Slot& slot(int k) const { return slots_[static_cast<std::size_t>(k - 1)]; }
    Slot& slot(int k) { return slots_[static_cast<std::size_t>(k - 1)]; }
    bool matchesDigest(const Slot& slot, const Bytes& bytes) const;

    const Section& section_;
    std::shared_ptr<const ContentSettings> settings_;
    std::vector<Slot> slots_;
};

} // namespace tulvaro
