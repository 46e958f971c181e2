#include "page/DigestManifest.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>

namespace tulvaro {

namespace {

// Where a manifest is wrong, and how.
struct Rejection {
    std::size_t line;
    std::string reason;
};

std::string joinedPath(std::initializer_list<std::string_view> parts) {
    std::string path;
    for (std::string_view part : parts) {
        path += part;
        path += '/';
    }
    path.pop_back();
    return path;
}

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A name that is empty, "." or "..", or that holds white space or a control character, names
// another file than it seems to, or none at all.
std::optional<std::string> nameProblem(std::string_view name) {
    if (name.empty())
        return "empty folder or file name";
    if (name == "." || name == "..")
        return "'.' and '..' are not folder or file names";
    for (char c : name) {
        if (c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "a folder or file name holds a space or a control character";
    }
    return std::nullopt;
}

// One line that is not blank; the entry's names point into the line.
std::optional<DigestEntry> parseEntry(std::string_view line, std::string& reason) {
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
    if (parts.size() != 3) {
        reason = "expected the path High/<Folder>/<File name> or Low/<Folder>/<File name>";
        return std::nullopt;
    }
    if (parts[0] != qualityName(Quality::High) && parts[0] != qualityName(Quality::Low)) {
        reason = "expected the quality High or Low";
        return std::nullopt;
    }
    for (std::string_view name : {parts[1], parts[2]}) {
        if (std::optional<std::string> problem = nameProblem(name)) {
            reason = std::move(*problem);
            return std::nullopt;
        }
    }
    Quality quality = parts[0] == qualityName(Quality::High) ? Quality::High : Quality::Low;
    return DigestEntry{quality, parts[1], parts[2], *digest};
}

// The entries of a manifest's text, pointing into it, each quality and movie once.
std::optional<Rejection> readEntries(std::string_view text, std::vector<DigestEntry>& entries) {
    struct First {
        std::size_t line;
        Sha256Digest digest;
    };
    std::map<std::string, First, std::less<>> firsts; // by "Quality/Folder/File name"
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // As sha256sum -c does: a line that ends in CRLF is the same line as one that ends in LF.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (isBlank(line))
            continue;

        std::string reason;
        std::optional<DigestEntry> entry = parseEntry(line, reason);
        if (!entry)
            return Rejection{number, std::move(reason)};
        std::string path = joinedPath({qualityName(entry->quality), entry->folder, entry->fileName});
        auto [first, added] = firsts.emplace(path, First{number, entry->digest});
        if (!added) {
            // The same digest again says nothing new; another one contradicts the first.
            if (first->second.digest == entry->digest)
                continue;
            return Rejection{number, "a different digest for " + path + " than on line " +
                                         std::to_string(first->second.line)};
        }
        entries.push_back(*entry);
    }
    if (entries.empty())
        return Rejection{1, "no digest in the manifest, so no movie could ever play"};
    return std::nullopt;
}

// `where` goes in front of the line number of an error: "line " or "FILE:".
std::optional<DigestManifest> fromText(std::string_view text, const std::string& where, std::string& error) {
    std::vector<DigestEntry> entries;
    if (std::optional<Rejection> rejection = readEntries(text, entries)) {
        error = where + std::to_string(rejection->line) + ": " + rejection->reason;
        return std::nullopt;
    }
    return DigestManifest(entries);
}

} // namespace

DigestManifest::DigestManifest(std::span<const DigestEntry> entries) {
    for (const DigestEntry& entry : entries) {
        MovieDigests& digests = movies_[joinedPath({entry.folder, entry.fileName})];
        (entry.quality == Quality::High ? digests.high : digests.low) = entry.digest;
    }
}

std::optional<DigestManifest> DigestManifest::parse(std::string_view text, std::string& error) {
    return fromText(text, "line ", error);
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
    return fromText(text, file.string() + ":", error);
}

std::vector<DigestEntry> DigestManifest::entries() const {
    std::vector<DigestEntry> all;
    for (const auto& [key, digests] : movies_) {
        std::string_view path = key;
        std::size_t slash = path.find('/');
        std::string_view folder = path.substr(0, slash);
        std::string_view fileName = path.substr(slash + 1);
        if (digests.high)
            all.push_back({Quality::High, folder, fileName, *digests.high});
        if (digests.low)
            all.push_back({Quality::Low, folder, fileName, *digests.low});
    }
    return all;
}

MovieDigests DigestManifest::lookup(std::string_view folder, std::string_view fileName) const {
    auto found = movies_.find(joinedPath({folder, fileName}));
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
