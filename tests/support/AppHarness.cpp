/*
 * Prepares a scratch device folder, a digest manifest and a loopback server, then runs the host on
 * a script within the test's own process and captures both output streams. A served movie takes
 * two paths under one relative name: its digest goes into the manifest and its bytes go to the
 * server. Device paths are mapped into the scratch folder, so files can be placed before a run and
 * looked at after it. The free functions at the end cut the captured text into pieces for
 * assertions.
 */
#include "tests/support/AppHarness.h"

#include "host/HostProgram.h"
#include "host/authoring/PseudoRandomBytes.h"
#include "host/authoring/SwfWriter.h"
#include "page/MoviePaths.h"
#include "runtime/crypto/Sha256.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace tulvaro::test {

namespace {

// Creates missing parent folders first, because opening a stream makes no folders; an existing
// file is replaced whole.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string asText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The header declares dir_ before device_ and manifest_, so the folder exists when their paths are
// built from it. The manifest file itself is first written by expect().
AppHarness::AppHarness() : device_(dir_ / "device"), manifest_(dir_ / "digests.sha256") {
    std::filesystem::create_directories(device_);
}

// The name serves as frame 1's label and also goes into the padding generator, so the "High" and
// "Low" variants of one file differ in content, not just in length.
Bytes AppHarness::movieBytes(const std::string& name, std::size_t size) {
    SwfSpec spec;
    spec.frameCount = 10;
    spec.labels.emplace(1, name);
    // Distinct content per movie, so that no two movies share a digest.
    spec.padding = pseudoRandomBytes(size, name);
    return writeSwf(spec);
}

// Adds one line, the hex digest, two spaces and the served name, and rewrites the whole file from
// manifestText_. Listing a name again adds a second line and leaves the first.
void AppHarness::expect(Quality quality, const std::string& folder, const std::string& fileName,
                        const Bytes& bytes) {
    manifestText_ += toHex(*sha256(bytes)) + "  " + servedMovie(quality, folder, fileName) + "\n";
    writeFile(manifest_, manifestText_);
}

void AppHarness::serve(Quality quality, const std::string& folder, const std::string& fileName,
                       const Bytes& bytes) {
    expect(quality, folder, fileName, bytes);
    // The path after "/Tulvaro/" must be the same servedMovie() name that expect() lists, or the
    // digest would belong to another address.
    server_.setBody("/Tulvaro/" + servedMovie(quality, folder, fileName), asText(bytes));
}

// The Low movie gets half the padding: with size 4096, High is padded with 4096 bytes and Low with
// 2048.
Bytes AppHarness::serveBoth(const std::string& folder, const std::string& fileName, std::size_t size) {
    Bytes high = movieBytes(fileName + " High", size);
    serve(Quality::High, folder, fileName, high);
    serve(Quality::Low, folder, fileName, movieBytes(fileName + " Low", size / 2));
    return high;
}

std::filesystem::path AppHarness::hostPath(const std::string& devicePath) const {
    // Joining an absolute path would replace device_ altogether, so the root is stripped:
    // "/a/b.swf" becomes device_/a/b.swf.
    return device_ / std::filesystem::path(devicePath).relative_path();
}

void AppHarness::store(const std::string& devicePath, const Bytes& bytes) {
    writeFile(hostPath(devicePath), asText(bytes));
}

bool AppHarness::stored(const std::string& devicePath) const {
    return std::filesystem::is_regular_file(hostPath(devicePath));
}

// A file that cannot be opened reads as empty, so stored() is what tells a missing file from an
// empty one.
Bytes AppHarness::read(const std::string& devicePath) const {
    std::ifstream in(hostPath(devicePath), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

AppHarness::Run AppHarness::run(const std::string& script, const std::vector<std::string>& extraOptions) {
    auto scriptPath = dir_ / "script.txt";
    writeFile(scriptPath, script);
    std::vector<std::string> args{"--script",      scriptPath.string(), "--trace",
                                  "--device",      device_.string(),    "--content-base",
                                  server_.url(""), "--probe",           server_.url("/probe")};
    // A manifest without a digest is refused; until the test lists a movie, the build's manifest
    // stands in, and it knows none of the test's movies either.
    if (!manifestText_.empty()) {
        args.push_back("--digests");
        args.push_back(manifest_.string());
    }
    args.insert(args.end(), extraOptions.begin(), extraOptions.end());
    std::ostringstream out, err;
    Run result;
    result.status = host::runHost(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// With marker "--a", the lines "x", "--a", "1", "--b", "2" give "1\n". The marker test comes last
// in the loop so that the marker line neither ends its own section nor becomes part of it.
std::string section(const std::string& out, const std::string& marker) {
    std::istringstream in(out);
    std::string line, text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside && line.rfind("--", 0) == 0)
            break;
        if (inside)
            text += line + "\n";
        if (line == marker)
            inside = true;
    }
    return text;
}

// The space after the name makes it match as a whole word: "Box" finds "  Box Sprite" but not
// "BoxTwo Sprite", nor a line that holds nothing after the name. The indent is cut from the
// result.
std::string lineOf(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        std::string_view rest(line.c_str() + start);
        // Unnamed objects ("- CLASS ...") are found by their class.
        if (rest.starts_with(name + " ") || rest.starts_with("- " + name + " "))
            return std::string(rest);
    }
    return {};
}

std::vector<std::string> traceLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("* ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

} // namespace tulvaro::test
