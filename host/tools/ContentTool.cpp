// The sample content that the default build plays, and the local server that serves it:
//   tulvaro-content generate DIR
//   tulvaro-content check DIR
//   tulvaro-content serve DIR [--port N] [--rate KIB]
#include "catalogue/Catalogue.h"
#include "host/ParseNumber.h"
#include "host/authoring/PseudoRandomBytes.h"
#include "host/authoring/SwfWriter.h"
#include "host/tools/Subcommands.h"
#include "page/DigestManifest.h"
#include "page/MoviePaths.h"
#include "page/Quality.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/files/FolderPaths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

using namespace tulvaro;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: tulvaro-content generate DIR\n"
                               "       tulvaro-content check DIR\n"
                               "       tulvaro-content serve DIR [--port N] [--rate KIB]\n";
constexpr int kDefaultPort = 8461;
constexpr const char* kProbeText = "tulvaro content server: ok\n";
constexpr const char* kMovieType = "application/octet-stream";
constexpr std::size_t kWorkers = 512;

// A few MiB in all per movie, so that a paced download shows its percentage climbing, yet small
// enough that the tests can generate the whole set twice. Each movie adds a little of its own,
// so that no two files of a section share a size either.
constexpr std::size_t kHighBytes = std::size_t{1} << 20;
constexpr std::size_t kHighStep = 16 * 1024;

std::size_t paddingSize(Quality quality, int movieNumber) {
    std::size_t size = kHighBytes + kHighStep * static_cast<std::size_t>(movieNumber);
    return quality == Quality::High ? size : size / 2;
}

int fail(const std::string& message) {
    std::cerr << "tulvaro-content: " << message << '\n';
    return 1;
}

// Relative to the folder the server serves under /Tulvaro: the path the digest manifest names.
std::string moviePath(Quality quality, const Section& section, int number) {
    return servedMovie(quality, section.folder, section.fileName(number));
}

Bytes sampleMovie(Quality quality, const Section& section, int number) {
    std::string file = section.fileName(number);
    SwfSpec spec;
    spec.frameCount = 24;
    // Names the movie on screen once it is loaded: "Aqsaa_001 High".
    spec.labels.emplace(1, file.substr(0, file.rfind('.')) + " " + std::string(qualityName(quality)));
    spec.padding = pseudoRandomBytes(paddingSize(quality, number), moviePath(quality, section, number));
    return writeSwf(spec);
}

bool writeFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot make " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
    return writeFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

int generate(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return fail(std::string("generate needs one folder\n") + kUsage);
    const fs::path root = args[0];
    std::vector<std::pair<std::string, std::string>> entries; // path, digest
    std::size_t totalBytes = 0;
    std::string error;
    for (const Section* section : catalogue::sections()) {
        for (int number = 1; number <= section->movieCount(); ++number) {
            for (Quality quality : {Quality::High, Quality::Low}) {
                Bytes movie = sampleMovie(quality, *section, number);
                std::string path = moviePath(quality, *section, number);
                if (!writeFile(root / "Tulvaro" / path, movie, error))
                    return fail(error);
                Result<Sha256Digest> digest = sha256(movie);
                if (!digest)
                    return fail(path + ": " + digest.error().word());
                entries.emplace_back(path, toHex(*digest));
                totalBytes += movie.size();
            }
        }
    }
    // Sorted by path, as sha256sum prints a sorted file list, so a publisher's manifest of the
    // same files reads the same.
    std::sort(entries.begin(), entries.end());
    std::string manifest;
    for (const auto& [path, digest] : entries)
        manifest += digest + "  " + path + "\n";
    if (!writeText(root / "digests.sha256", manifest, error) || !writeText(root / "probe", kProbeText, error))
        return fail(error);
    std::cout << "wrote " << entries.size() << " movies (" << totalBytes / (1024 * 1024) << " MiB) and "
              << (root / "digests.sha256").string() << '\n';
    return 0;
}

// Whether a generated folder still holds every movie that its manifest lists, each at the size
// that generate gives it: a movie deleted or cut short since would fail its download or its
// integrity check for good. Sizes are enough to find those; the digests are the app's to check.
int check(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return fail(std::string("check needs one folder\n") + kUsage);
    const fs::path root = args[0];
    auto manifest = DigestManifest::load(root / "digests.sha256");
    if (!manifest)
        return fail(manifest.error().message());
    int listed = 0;
    int wrong = 0;
    for (const Section* section : catalogue::sections()) {
        for (int number = 1; number <= section->movieCount(); ++number) {
            MovieDigests digests = manifest->lookup(section->folder, section->fileName(number));
            for (Quality quality : {Quality::High, Quality::Low}) {
                if (!(quality == Quality::High ? digests.high : digests.low))
                    continue;
                ++listed;
                std::string path = moviePath(quality, *section, number);
                std::error_code ec;
                std::uintmax_t size = fs::file_size(root / "Tulvaro" / path, ec);
                std::size_t expected = sampleMovie(quality, *section, number).size();
                if (ec) {
                    std::cerr << "tulvaro-content: missing " << path << '\n';
                    ++wrong;
                } else if (size != expected) {
                    std::cerr << "tulvaro-content: " << path << " has " << size << " bytes, not " << expected
                              << '\n';
                    ++wrong;
                }
            }
        }
    }
    if (wrong > 0)
        return 1;
    std::cout << "all " << listed << " movies of " << (root / "digests.sha256").string() << " are present\n";
    return 0;
}

// The file under root that a request path names, or nothing when it names none or would leave
// root: by a ".." above it, or by a link that points elsewhere.
std::optional<fs::path> fileUnder(const fs::path& root, const std::string& requestPath) {
    if (requestPath.find('\0') != std::string::npos)
        return std::nullopt;
    Result<fs::path> file = pathInsideFolder(root, requestPath, ErrorCode::EscapesPackage);
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec))
        return std::nullopt;
    return *file;
}

std::shared_ptr<const std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return nullptr;
    auto body = std::make_shared<std::string>(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(body->data(), static_cast<std::streamsize>(body->size()));
    if (!in)
        return nullptr;
    return body;
}

// Lets paced answers end early when the server stops, instead of holding the stop up.
class StopSignal {
public:
    void raise() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }
    // False when the server stopped before the time came.
    bool sleepUntil(std::chrono::steady_clock::time_point when) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_until(lock, when, [this] { return stopping_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
};

// Sends the body at about bytesPerSecond, so that a person watching the app sees the download's
// percentage count up; over loopback an unpaced movie arrives before the next screen.
void setPacedContent(httplib::Response& response, std::shared_ptr<const std::string> body,
                     std::size_t bytesPerSecond, StopSignal& stop) {
    // Twenty pieces a second: smooth enough for a percentage, few enough to cost nothing.
    std::size_t piece = std::max<std::size_t>(bytesPerSecond / 20, 1);
    struct Pace {
        std::chrono::steady_clock::time_point start;
        std::size_t firstOffset = 0;
        bool started = false;
    };
    auto pace = std::make_shared<Pace>();
    response.set_content_provider(
        body->size(), kMovieType,
        [body, piece, bytesPerSecond, pace, &stop](std::size_t offset, std::size_t length,
                                                   httplib::DataSink& sink) {
            if (!pace->started) {
                pace->start = std::chrono::steady_clock::now();
                pace->firstOffset = offset;
                pace->started = true;
            }
            std::size_t count = std::min(length, piece);
            if (!sink.write(body->data() + offset, count))
                return false;
            std::chrono::duration<double> sent(static_cast<double>(offset + count - pace->firstOffset) /
                                               static_cast<double>(bytesPerSecond));
            return stop.sleepUntil(pace->start +
                                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(sent));
        });
}

// Why nothing can listen on the port, for the message: a port in use is by far the usual cause.
std::string bindFailure(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return std::strerror(errno);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int error = errno;
    ::close(fd);
    if (result != 0 && error == EADDRINUSE)
        return "port " + std::to_string(port) +
               " is in use: another program listens on 127.0.0.1:" + std::to_string(port);
    return "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
           (result != 0 ? std::strerror(error) : "the server library refused the address");
}

int serve(const std::vector<std::string>& args) {
    if (args.empty())
        return fail(std::string("serve needs a folder\n") + kUsage);
    int port = kDefaultPort;
    std::size_t bytesPerSecond = 0;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size())
            return fail(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--port") {
            auto number = host::parseNumber<int>(value);
            if (!number || *number < 1 || *number > 65535)
                return fail("--port needs a port from 1 to 65535, not " + value);
            port = *number;
        } else if (option == "--rate") {
            auto kib = host::parseNumber<std::size_t>(value);
            if (!kib || *kib < 1 || *kib > (std::size_t{1} << 30))
                return fail("--rate needs KiB per second above 0, not " + value);
            bytesPerSecond = *kib * 1024;
        } else {
            return fail("unknown option " + option + "\n" + kUsage);
        }
    }
    std::error_code ec;
    const fs::path root = fs::canonical(args[0], ec);
    if (ec || !fs::is_directory(root))
        return fail("no such folder: " + args[0]);

    // Taken before any thread exists, so that every thread inherits the mask and the signals
    // reach only the sigwait below, which can stop the server where a handler could not.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A shell starts background jobs with SIGINT ignored, and an ignored signal never arrives.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    StopSignal stop;
    std::mutex logMutex;
    httplib::Server server;
    // Without the library's default SO_REUSEPORT: with it, a second server would share the port
    // silently and take half the requests, instead of failing at once.
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The library gives each connection a worker for as long as it lasts, and by default only a
    // worker per core: a handful of idle or slow clients would hold them all and starve every
    // other request, the probe included. Workers enough for a few hundred connections, and short
    // read, write and keep-alive time-outs (which also bound how long a stop waits) hand every
    // worker back soon.
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_read_timeout(2, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(1);
    server.set_keep_alive_max_count(20);
    server.set_logger([&logMutex](const httplib::Request& request, const httplib::Response& response) {
        std::size_t bytes = response.body.empty() ? response.content_length_ : response.body.size();
        std::lock_guard lock(logMutex);
        std::cout << request.method << ' ' << request.path << ' ' << response.status << ' ' << bytes
                  << std::endl;
    });
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/probe") {
            response.set_content(kProbeText, "text/plain");
            return;
        }
        std::shared_ptr<const std::string> body;
        if (auto file = fileUnder(root, request.path))
            body = readWhole(*file);
        if (!body) {
            response.status = 404;
            response.set_content("not found\n", "text/plain");
        } else if (bytesPerSecond == 0) {
            response.set_content(*body, kMovieType);
        } else {
            setPacedContent(response, std::move(body), bytesPerSecond, stop);
        }
    });

    if (!server.bind_to_port("127.0.0.1", port))
        return fail(bindFailure(port));
    std::cout << "serving " << root.string() << " at http://127.0.0.1:" << port << " (probe /probe)"
              << std::endl;

    std::atomic<bool> stopRequested = false;
    std::atomic<bool> endedByItself = false;
    std::thread listener([&] {
        server.listen_after_bind();
        // Listening ended without a stop: wake the wait below, which ends the program.
        if (!stopRequested) {
            endedByItself = true;
            ::kill(::getpid(), SIGTERM);
        }
    });
    // A stop before the listening loop runs would be lost, and the loop would never end.
    while (!server.is_running() && !endedByItself)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int received = 0;
    sigwait(&stopSignals, &received);
    stopRequested = true;
    stop.raise();
    server.stop();
    listener.join();
    if (endedByItself)
        return fail("the server stopped listening");
    std::cout << "stopped" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return runSubcommand(argc, argv, kUsage, {{"generate", generate}, {"check", check}, {"serve", serve}});
}
