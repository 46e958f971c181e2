#include "page/DigestManifest.h"

#include "page/MoviePaths.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tulvaro {

namespace {

bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A name that is empty, "." or "..", or that holds white space or a control character, names
// another file than it seems to, or none at all.
Result<void> checkName(std::string_view name) {
    if (name.empty())
        return Error::malformed("empty folder or file name");
    if (name == "." || name == "..")
        return Error::malformed("'.' and '..' are not folder or file names");
    for (char c : name) {
        if (c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return Error::malformed("a folder or file name holds a space or a control character");
    }
    return {};
}

// One line that is not blank; the entry's names point into the line.
Result<DigestEntry> parseEntry(std::string_view line) {
    constexpr std::size_t hexLength = 64;
    std::optional<Sha256Digest> digest =
        line.size() >= hexLength ? sha256FromHex(line.substr(0, hexLength)) : std::nullopt;
    if (!digest) {
        return Error::malformed("expected 64 hex digits at the start");
    }
    std::string_view rest = line.substr(hexLength);
    if (!rest.starts_with("  ") && !rest.starts_with(" *")) {
        return Error::malformed("expected two spaces, or a space and '*', after the digest");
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
        return Error::malformed("expected the path High/<Folder>/<File name> or Low/<Folder>/<File name>");
    }
    if (parts[0] != qualityName(Quality::High) && parts[0] != qualityName(Quality::Low)) {
        return Error::malformed("expected the quality High or Low");
    }
    TRY(checkName(parts[1]));
    TRY(checkName(parts[2]));
    Quality quality = parts[0] == qualityName(Quality::High) ? Quality::High : Quality::Low;
    return DigestEntry{quality, parts[1], parts[2], *digest};
}

// The entries of a manifest's text, pointing into it, each quality and movie once. A rejection's
// detail is the number of the line it is about.
Result<std::vector<DigestEntry>> readEntries(std::string_view text) {
    std::vector<DigestEntry> entries;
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

        Result<DigestEntry> entry = parseEntry(line);
        if (!entry)
            return Error::malformed(entry.error().message(), static_cast<int>(number));
        std::string path = servedMovie(entry->quality, entry->folder, entry->fileName);
        auto [first, added] = firsts.emplace(path, First{number, entry->digest});
        if (!added) {
            // The same digest again says nothing new; another one contradicts the first.
            if (first->second.digest == entry->digest)
                continue;
            return Error::malformed("a different digest for " + path + " than on line " +
                                        std::to_string(first->second.line),
                                    static_cast<int>(number));
        }
        entries.push_back(*entry);
    }
    if (entries.empty())
        return Error::malformed("no digest in the manifest, so no movie could ever play", 1);
    return entries;
}

// `where` goes in front of the line number of an error: "line " or "FILE:".
Result<DigestManifest> fromText(std::string_view text, const std::string& where) {
    Result<std::vector<DigestEntry>> entries = readEntries(text);
    if (!entries)
        return Error::malformed(where + std::to_string(entries.error().detail()) + ": " +
                                entries.error().message());
    return DigestManifest(*entries);
}

} // namespace

DigestManifest::DigestManifest(std::span<const DigestEntry> entries) {
    for (const DigestEntry& entry : entries) {
        MovieDigests& digests = movies_[movieInFolder(entry.folder, entry.fileName)];
        (entry.quality == Quality::High ? digests.high : digests.low) = entry.digest;
    }
}

Result<DigestManifest> DigestManifest::parse(std::string_view text) {
    return fromText(text, "line ");
}

Result<DigestManifest> DigestManifest::load(const std::filesystem::path& file) {
    std::error_code ignored;
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file, ignored) || !in)
        return Error::malformed(file.string() + ": cannot be opened");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return Error::malformed(file.string() + ": cannot be read");
    return fromText(text, file.string() + ":");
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
    auto found = movies_.find(movieInFolder(folder, fileName));
    return found == movies_.end() ? MovieDigests{} : found->second;
}

bool DigestManifest::matches(std::string_view folder, std::string_view fileName,
                             std::span<const std::uint8_t> bytes) const {
    MovieDigests expected = lookup(folder, fileName);
    if (!expected.high && !expected.low)
        return false;
    // Bytes that cannot be checked do not pass.
    Result<Sha256Digest> actual = sha256(bytes);
    return actual && (*actual == expected.high || *actual == expected.low);
}

} // namespace tulvaro
