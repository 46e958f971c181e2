#pragma once

#include "page/Quality.h"
#include "runtime/base/Result.h"
#include "runtime/crypto/Sha256.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tulvaro {

// The expected digests of one content movie. A movie that is not in the manifest has neither,
// so no stored copy of it can ever pass.
struct MovieDigests {
    std::optional<Sha256Digest> high;
    std::optional<Sha256Digest> low;
};

// The expected digest of one movie file in one quality: what one line of a manifest says.
struct DigestEntry {
    Quality quality;
    std::string_view folder;
    std::string_view fileName;
    Sha256Digest digest;

    bool operator==(const DigestEntry&) const = default;
};

// The digests that stored movies are checked against, one per movie and quality, in the text
// that sha256sum prints when run in the content server's folder:
//   <64 hex digits>  High/Aqsa/Aqsaa_001.swf
// Taken as `sha256sum -c` takes it: hex digits of either case, " *" (the binary marker) in place
// of the two spaces, lines that end in CRLF. Blank lines are allowed. Rejected: any other line,
// a path that is not High or Low and two plain names, a second digest for the same quality and
// movie that differs from the first, and a manifest without a digest, in which no movie could
// ever play.
class DigestManifest {
public:
    // Matches nothing.
    DigestManifest() = default;
    // From entries already known to be good, such as the build's table: nothing is checked.
    explicit DigestManifest(std::span<const DigestEntry> entries);

    // A Malformed error whose message reads "line N: what is wrong"; load()'s read "FILE:N: what is
    // wrong", or name the file that cannot be read.
    static Result<DigestManifest> parse(std::string_view text);
    static Result<DigestManifest> load(const std::filesystem::path& file);

    // Every digest, by folder and file name, High before Low; the names point into this manifest.
    std::vector<DigestEntry> entries() const;

    MovieDigests lookup(std::string_view folder, std::string_view fileName) const;
    // The bytes are the movie as served in either quality: both qualities share one stored file.
    bool matches(std::string_view folder, std::string_view fileName,
                 std::span<const std::uint8_t> bytes) const;

private:
    // Keyed "Folder/File name"; neither name holds a '/'.
    std::map<std::string, MovieDigests, std::less<>> movies_;
};

} // namespace tulvaro
