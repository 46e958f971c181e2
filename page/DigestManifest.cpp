#include "page/DigestManifest.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tulvaro {

namespace {

struct Entry {
    Sha256Digest digest;
    bool high = false;
    std::string folder;
    std::string fileName;
};

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A folder or file name: no separator, and nothing that would make a name look alike but differ.
bool isName(std::string_view part) {
    if (part.empty())
        return false;
    for (char c : part)
        if (c == '/' || c == ' ' || c == '\t' || c == '\r')
            return false;
    return true;
}

std::optional<Entry> parseEntry(std::string_view line, std::string& reason) {
    constexpr std::size_t hexLength = 64;
    std::optional<Sha256Digest> digest =
        line.size() >= hexLength ? sha256FromHex(line.substr(0, hexLength)) : std::nullopt;
    if (!digest) {
        reason = "expected 64 hex digits at the start";
        return std::nullopt;
    }
    std::string_view rest = line.substr(hexLength);
    if (!rest.starts_with("  ") && !rest.starts_with(" *")) {
        reason = "expected two spaces, or a space and '*', after the digest";
        return std::nullopt;
    }
    std::string_view path = rest.substr(2);

    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (parts.size() != 3 || !isName(parts[1]) || !isName(parts[2])) {
        reason = "expected the path High/<Folder>/<File name> or Low/<Folder>/<File name>";
        return std::nullopt;
    }
    if (parts[0] != "High" && parts[0] != "Low") {
        reason = "expected the quality High or Low";
        return std::nullopt;
    }
    return Entry{*digest, parts[0] == "High", std::string(parts[1]), std::string(parts[2])};
}

std::string movieKey(std::string_view folder, std::string_view fileName) {
    std::string key(folder);
    key += '/';
    key += fileName;
    return key;
}

} // namespace

std::optional<DigestManifest> DigestManifest::parse(std::string_view text, std::string& error) {
    DigestManifest manifest;
    std::map<std::string, std::size_t> firstLines; // "Quality/Folder/File name" → its line
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (isBlank(line))
            continue;

        std::string reason;
        std::optional<Entry> entry = parseEntry(line, reason);
        if (!entry) {
            error = "line " + std::to_string(number) + ": " + reason;
            return std::nullopt;
        }
        std::string key = movieKey(entry->folder, entry->fileName);
        std::string qualified = (entry->high ? "High/" : "Low/") + key;
        if (auto [first, added] = firstLines.emplace(qualified, number); !added) {
            error = "line " + std::to_string(number) + ": second digest for " + qualified +
                    " (first on line " + std::to_string(first->second) + ")";
            return std::nullopt;
        }
        MovieDigests& digests = manifest.movies_[key];
        (entry->high ? digests.high : digests.low) = entry->digest;
    }
    return manifest;
}

std::optional<DigestManifest> DigestManifest::load(const std::filesystem::path& file, std::string& error) {
    std::error_code ignored;
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file, ignored) || !in) {
        error = file.string() + ": cannot be opened";
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::optional<DigestManifest> manifest = parse(text, error);
    if (!manifest)
        error = file.string() + ": " + error;
    return manifest;
}

MovieDigests DigestManifest::lookup(std::string_view folder, std::string_view fileName) const {
    auto found = movies_.find(movieKey(folder, fileName));
    return found == movies_.end() ? MovieDigests{} : found->second;
}

bool DigestManifest::matches(std::string_view folder, std::string_view fileName,
                             std::span<const std::uint8_t> bytes) const {
    MovieDigests expected = lookup(folder, fileName);
    if (!expected.high && !expected.low)
        return false;
    Sha256Digest actual = sha256(bytes);
    return actual == expected.high || actual == expected.low;
}

} // namespace tulvaro
