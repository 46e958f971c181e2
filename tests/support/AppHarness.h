#pragma once

#include "page/Quality.h"
#include "runtime/base/Bytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tulvaro::test {

// Runs the whole app through the host's scripted mode against a loopback content server and a
// device folder of its own, with a digest manifest that knows every movie the test serves.
class AppHarness {
public:
    struct Run {
        int status = 0;
        std::string out;
        std::string err;
    };

    // Ticks from start-up until the menu stands on Aqsa's stop frame with page 1 listed.
    static constexpr const char* toMenu = "frames 370\n";

    AppHarness();

    // A valid movie whose bytes are its own (name and quality), of about the given size.
    static Bytes movieBytes(const std::string& name, std::size_t size = 4096);

    // Serves the movie at its download address and lists it in the manifest.
    void serve(Quality quality, const std::string& folder, const std::string& fileName, const Bytes& bytes);
    // Serves and lists both qualities; returns the High bytes.
    Bytes serveBoth(const std::string& folder, const std::string& fileName, std::size_t size = 4096);
    // Lists the movie in the manifest without serving it.
    void expect(Quality quality, const std::string& folder, const std::string& fileName, const Bytes& bytes);
    // Puts a file into the device's storage, at an absolute device path.
    void store(const std::string& devicePath, const Bytes& bytes);
    std::filesystem::path hostPath(const std::string& devicePath) const;
    bool stored(const std::string& devicePath) const;
    Bytes read(const std::string& devicePath) const;

    TestServer& server() { return server_; }
    const std::filesystem::path& deviceRoot() const { return device_; }

    // Runs the script through the host with --trace and the test's server, probe and manifest
    // (the build's while the test lists no movie); extra options go after those.
    Run run(const std::string& script, const std::vector<std::string>& extraOptions = {});

private:
    TempDir dir_;
    std::filesystem::path device_;
    std::filesystem::path manifest_;
    std::string manifestText_;
    TestServer server_;
};

// The text after the line that reads marker exactly, up to the next line that starts with
// "--" (a marker of the script's own), or to the end.
std::string section(const std::string& out, const std::string& marker);
// The first line of text whose first word is name, or that lists an unnamed object of class
// name (indent ignored); "" when there is none.
std::string lineOf(const std::string& text, const std::string& name);
// Lines that start with "* ", in order.
std::vector<std::string> traceLines(const std::string& out);

} // namespace tulvaro::test
