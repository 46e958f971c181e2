#pragma once

#include "runtime/crypto/Sha256.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tulvaro {

// The expected digests of one content movie. A movie that is not in the manifest has neither,
// so no stored copy of it can ever pass.
struct MovieDigests {
    std::optional<Sha256Digest> high;
    std::optional<Sha256Digest> low;
};

// The digests that stored movies are checked against, one per movie and quality, in the text
// that sha256sum prints when run in the content server's folder:
//   <64 hex digits>  High/Aqsa/Aqsaa_001.swf
// (or " *" for sha256sum's binary marker). Blank lines are allowed; any other line is an error,
// as is a second digest for the same quality and movie.
class DigestManifest {
public:
    // Errors read "line N: what is wrong"; load() puts the file name in front.
    static std::optional<DigestManifest> parse(std::string_view text, std::string& error);
    static std::optional<DigestManifest> load(const std::filesystem::path& file, std::string& error);

    MovieDigests lookup(std::string_view folder, std::string_view fileName) const;
    // The bytes are the movie as served in either quality: both qualities share one stored file.
    bool matches(std::string_view folder, std::string_view fileName,
                 std::span<const std::uint8_t> bytes) const;

private:
    // Keyed "Folder/File name".
    std::map<std::string, MovieDigests, std::less<>> movies_;
};

} // namespace tulvaro
