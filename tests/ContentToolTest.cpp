/*
 * Runs the content tool and the run script as real child processes and judges them by exit status,
 * output files and the files they leave behind. One long test generates the whole sample set,
 * checks it, generates it a second time, plays from it through the tool's server and finally
 * damages it to see it repaired. The shorter tests make small folders of their own and look at the
 * server's answers, its stop on a signal, a taken port and the run script. Each server gets a port
 * that was unused just before, and a test goes on only when the server's output says that it
 * listens.
 */
#include "catalogue/Catalogue.h"
#include "page/DigestManifest.h"
#include "runtime/crypto/Sha256.h"
#include "runtime/movie/SwfReader.h"
#include "tests/support/AppHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <spawn.h>
#include <stop_token>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using namespace tulvaro;
using namespace tulvaro::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The tool is expected in the same folder as the host binary whose path the build passes in.
const fs::path contentTool = fs::path(TULVARO_HOST_BINARY).parent_path() / "tulvaro-content";
const fs::path runAppScript = fs::path(TULVARO_SOURCE_DIR) / "host" / "run-app.sh";
// Only keeps a broken program from hanging the suite; nothing here takes this long.
constexpr auto hangLimit = 20s;
// What the content server's /probe answers.
constexpr std::string_view probeAnswer = "tulvaro content server: ok\n";

// In one read: byte by byte, a few hundred MiB take a minute in the sanitizer build.
template <typename Buffer> Buffer readWhole(const fs::path& path) {
    // Opened at its end, so that the position read below is the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened gives an empty buffer, so a missing file shows up as a failed
    // comparison in the caller.
    if (!in)
        return {};
    // Parentheses ask for that many zero elements; braces would be read as a list of values.
    Buffer buffer(static_cast<std::size_t>(in.tellg()), 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return buffer;
}

std::string readText(const fs::path& path) {
    return readWhole<std::string>(path);
}
Bytes readBytes(const fs::path& path) {
    return readWhole<Bytes>(path);
}

// Creates the parent folders and replaces an existing file. The temporary stream closes with the
// statement, so a program started next sees the whole text.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A program run by the test, its output going to files; killed if the test leaves it running.
class ChildProcess {
public:
    // Both output files are truncated at the start, so runs that share a folder do not mix their
    // output. If the spawn fails, pid_ stays at -1 and started() is false.
    ChildProcess(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err,
                 const std::vector<std::string>& extraEnvironment = {})
        : out_(out), err_(err) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // A child that reads its input gets end of file at once instead of waiting on the test's
        // terminal.
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> args;
        // posix_spawn takes pointers to non-const characters. They point into argv, which outlives
        // the call.
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // The null pointer marks the end of the list, as it does for the environment below.
        args.push_back(nullptr);
        // The extra settings replace the test's own: a shell takes the last of two, getenv the first.
        std::vector<std::string> environment(extraEnvironment);
        for (char** entry = environ; *entry; ++entry) {
            std::string_view setting(*entry);
            bool replaced =
                std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const std::string& extra) {
                    // Compares the names up to the equals sign: an extra "XDG_DATA_HOME=/b"
                    // replaces the test's own "XDG_DATA_HOME=/a".
                    return setting.substr(0, setting.find('=')) ==
                           std::string_view(extra).substr(0, extra.find('='));
                });
            if (!replaced)
                environment.emplace_back(setting);
        }
        // The pointers are gathered only once the list is complete, because a vector that grows
        // moves its strings and earlier pointers would dangle.
        std::vector<char*> env;
        for (auto& entry : environment)
            env.push_back(entry.data());
        env.push_back(nullptr);
        // The PATH is not searched, so the first argument must be a path to the program. An error
        // comes back as the result and not through errno.
        int result = posix_spawn(&pid_, args[0], &files, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&files);
        if (result != 0)
            pid_ = -1;
    }
    ~ChildProcess() {
        // The check matters because kill() with -1 addresses every process the test may signal.
        // SIGKILL cannot be ignored, so the wait that follows it ends and leaves no zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // With a copy, two destructors would kill and reap the same process.
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Turns false again once wait() has collected the exit status.
    bool started() const { return pid_ > 0; }
    // Call this only while the child is started and its status not yet collected, since pid_ is -1
    // otherwise.
    void signal(int number) { ::kill(pid_, number); }
    // The exit status (128 + N for signal N), or nothing if it is still running after the limit.
    std::optional<int> wait(std::chrono::milliseconds limit = hangLimit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs. A status can be collected only
            // once, so pid_ is cleared here and a later wait() returns nothing.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Tested after the poll, so that a limit of 0 ms still asks once. Running out of time
            // does not end the child; the destructor does that.
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    // Reads the file as it stands, so it can also be called while the child is still writing.
    std::string out() const { return readText(out_); }
    std::string err() const { return readText(err_); }

private:
    pid_t pid_ = -1;
    fs::path out_;
    fs::path err_;
};

// The status stays -1 if the program did not start or did not end within the limit, which no real
// exit status equals.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Uses the same two file names in dir for each run, so the output is read into the result before
// returning. A child that is still running is killed on return.
Finished runToEnd(const std::vector<std::string>& argv, const TempDir& dir,
                  const std::vector<std::string>& extraEnvironment = {}) {
    ChildProcess child(argv, dir / "run.out", dir / "run.err", extraEnvironment);
    Finished finished;
    if (auto status = child.wait())
        finished.status = *status;
    finished.out = child.out();
    finished.err = child.err();
    return finished;
}

// Starts `tulvaro-content serve` and waits until it says it listens.
std::unique_ptr<ChildProcess> startServer(const fs::path& folder, int port, const fs::path& logDir,
                                          const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{contentTool.string(), "serve", folder.string(), "--port",
                                  std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    auto server = std::make_unique<ChildProcess>(argv, logDir / "serve.out", logDir / "serve.err");
    auto deadline = std::chrono::steady_clock::now() + hangLimit;
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the word.
    while (server->out().rfind("serving ", 0) != 0) {
        // The optional is true for any exit status, 0 included, so a server that has ended for
        // whatever reason gives up the wait. Callers get a null pointer and must check it.
        if (!server->started() || server->wait(0ms) || std::chrono::steady_clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for(5ms);
    }
    return server;
}

// Cuts at the last dot: "Aqsaa_001.swf" gives "Aqsaa_001".
std::string movieStem(const Section& section, int number) {
    std::string file = section.fileName(number);
    return file.substr(0, file.rfind('.'));
}

// Below the root, the layout is the same as the path in the server's addresses, such as
// Tulvaro/High/Aqsa/Aqsaa_001.swf.
fs::path moviePath(const fs::path& root, const char* quality, const Section& section, int number) {
    return root / "Tulvaro" / quality / std::string(section.folder) / section.fileName(number);
}

// Each movie and quality: present, a valid movie labelled with its name and quality, High the
// larger; no two files alike.
void expectEveryMovie(const fs::path& root) {
    std::set<std::string> digests;
    int files = 0;
    for (const Section* section : catalogue::sections()) {
        for (int number = 1; number <= section->movieCount(); ++number) {
            std::uintmax_t sizes[2] = {};
            for (int q = 0; q < 2; ++q) {
                const char* quality = q == 0 ? "High" : "Low";
                fs::path path = moviePath(root, quality, *section, number);
                SCOPED_TRACE(path.string());
                Bytes bytes = readBytes(path);
                auto movie = parseSwf(bytes);
                // A failed assertion leaves this function, so the movies after the first
                // unreadable one are not looked at.
                ASSERT_TRUE(movie) << movie.error().message();
                auto label = movie->labels.find(1);
                ASSERT_NE(label, movie->labels.end());
                // The label reads, for example, "Aqsaa_001 High", so a file written under the
                // wrong name or quality is noticed.
                EXPECT_EQ(label->second, movieStem(*section, number) + " " + quality);
                sizes[q] = bytes.size();
                digests.insert(toHex(*sha256(bytes)));
                ++files;
            }
            EXPECT_GT(sizes[0], sizes[1]) << section->fileName(number);
        }
    }
    // 206 files are 103 movies in two qualities. The set drops equal digests, so two files alike
    // would leave fewer than 206 in it.
    EXPECT_EQ(files, 206);
    EXPECT_EQ(digests.size(), 206u);
}

// The generated manifest is the one the default build embeds, and it vouches for every file.
void expectManifest(const fs::path& root) {
    std::string generated = readText(root / "digests.sha256");
    EXPECT_EQ(generated, readText(fs::path(TULVARO_SOURCE_DIR) / "catalogue" / "sample-digests.sha256"))
        << "catalogue/sample-digests.sha256 is not what `tulvaro-content generate` writes";
    auto manifest = DigestManifest::parse(generated);
    ASSERT_TRUE(manifest) << manifest.error().message();
    for (const Section* section : catalogue::sections()) {
        for (int number = 1; number <= section->movieCount(); ++number) {
            std::string file = section->fileName(number);
            // One lookup gives the digests of both qualities. They are compared with hashes
            // computed here from the files, so the manifest is not taken at its word.
            MovieDigests expected = manifest->lookup(section->folder, file);
            EXPECT_EQ(expected.high, *sha256(readBytes(moviePath(root, "High", *section, number)))) << file;
            EXPECT_EQ(expected.low, *sha256(readBytes(moviePath(root, "Low", *section, number)))) << file;
        }
    }
}

// Compares the manifests whole, but the bytes of only the first and last movie of each section, in
// both qualities.
void expectSameContent(const fs::path& first, const fs::path& second) {
    EXPECT_EQ(readText(first / "digests.sha256"), readText(second / "digests.sha256"));
    for (const Section* section : catalogue::sections()) {
        for (int number : {1, section->movieCount()}) {
            for (const char* quality : {"High", "Low"}) {
                fs::path a = moviePath(first, quality, *section, number);
                EXPECT_EQ(readBytes(a), readBytes(moviePath(second, quality, *section, number))) << a;
            }
        }
    }
}

// One movie per section, downloaded in High through the app from the tool's own server, then
// played: the play is what proves the stored bytes passed the integrity check.
void expectOneMoviePerSectionPlays(const fs::path& root, const TempDir& dir) {
    int port = TestServer::unusedPort();
    auto server = startServer(root, port, dir.path());
    ASSERT_TRUE(server) << "the content server did not start";
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    AppHarness app;
    std::string script = AppHarness::toMenu;
    // A section change runs some 260 frames, and the 300 requested after each section tap cover
    // it. In each section the first tap on h1 downloads and the second plays, with a wait after
    // each.
    for (const Section* section : catalogue::sections()) {
        // The menu opens on the first section.
        if (section != catalogue::sections().front())
            script += "tap " + std::string(section->button) + "\nframes 300\n";
        script += "tap dl1\ntap h1\nwait\ntap h1\nwait\nframes 1\n";
    }
    // The app must use the generated manifest, as the digests it expects have to be those of the
    // files served here.
    auto run = app.run(script, {"--content-base", base, "--probe", base + "/probe", "--digests",
                                (root / "digests.sha256").string()});
    ASSERT_EQ(run.status, 0) << run.err;

    auto trace = traceLines(run.out);
    // One successful load for each of the five sections; a movie that was stored but not played
    // would lower the count.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "* load bytes ok"), 5) << run.out;
    // The server is stopped and waited for before its output is read, so that the log is complete.
    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0) << server->err();
    std::string log = server->out();
    for (const Section* section : catalogue::sections()) {
        std::string file = section->fileName(1);
        Bytes served = readBytes(moviePath(root, "High", *section, 1));
        EXPECT_EQ(app.read("/storage/emulated/0/Kalvex/Tulvaro/" + std::string(section->folder) + "/" + file),
                  served)
            << file;
        // The line ends with the number of bytes sent, so it matches only if the whole movie was
        // reported as sent.
        std::string request = "GET /Tulvaro/High/" + std::string(section->folder) + "/" + file + " 200 " +
                              std::to_string(served.size()) + "\n";
        EXPECT_NE(log.find(request), std::string::npos) << request << log;
    }
}

// Client sockets on 127.0.0.1, closed when the set goes.
class Connections {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections() {
        for (int fd : fds_)
            ::close(fd);
    }

    // Connects to the port; false when that fails.
    bool open(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        // Stored before connecting, so that the socket is closed by the destructor even when the
        // connection fails.
        fds_.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Needs at least one opened socket, as the last element of an empty vector must not be read.
    int last() const { return fds_.back(); }
    const std::vector<int>& all() const { return fds_; }

private:
    std::vector<int> fds_;
};

bool sendText(int fd, std::string_view text) {
    // Without MSG_NOSIGNAL, writing to a connection that the peer has closed would raise SIGPIPE
    // and end the test program. Here it gives false, as does a text sent only in part.
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads until the text has come, the peer closes or nothing arrives for the limit.
bool receiveUntil(int fd, std::string_view text, std::chrono::seconds limit) {
    timeval wait{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string received;
    char buffer[4096];
    // Searches all that has come so far, so a text split over two reads is still found.
    while (received.find(text) == std::string::npos) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 means that the peer closed the connection; a negative result is an error or the
        // timeout set above.
        if (got <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// The folder into which run-app.sh generates the sample content, with XDG_DATA_HOME in dir.
fs::path runContentFolder(const TempDir& dir) {
    return dir / "data" / "tulvaro" / "content";
}

// A build folder with the real content tool, an app stand-in that runs appScript, and the digest
// manifest given; without one, an empty manifest that is already the content folder's, so that
// run-app.sh generates nothing.
fs::path makeFakeBuild(const TempDir& dir, int port, const std::string& appScript,
                       std::optional<fs::path> manifest = std::nullopt) {
    if (!manifest) {
        manifest = dir / "manifest.sha256";
        writeText(*manifest, "");
        writeText(runContentFolder(dir) / "digests.sha256", "");
    }
    const fs::path build = dir / "build";
    // These two entries are the only way the run script learns the port and the manifest, since
    // runApp() passes it nothing but the build folder and the app's options.
    writeText(build / "CMakeCache.txt",
              "TULVARO_CONTENT_BASE_ADDRESS:STRING=http://127.0.0.1:" + std::to_string(port) +
                  "\nTULVARO_DIGEST_MANIFEST:FILEPATH=" + manifest->string() + "\n");
    fs::create_directories(build / "host");
    // This throws if the link is already there, so a folder can take one such build only.
    fs::create_symlink(contentTool, build / "host" / "tulvaro-content");
    writeText(build / "host" / "tulvaro", "#!/bin/sh\n" + appScript);
    // The script was written as a plain file and needs the execute permission to be started.
    fs::permissions(build / "host" / "tulvaro", fs::perms::owner_all);
    return build;
}

Finished runApp(const TempDir& dir, const fs::path& build, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{"/bin/bash", runAppScript.string(), build.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    // Moves the content and the server log into the test's folder, away from the data folder of
    // the user who runs the tests.
    return runToEnd(argv, dir, {"XDG_DATA_HOME=" + (dir / "data").string()});
}

// A movie deleted and one cut short: the check names both, and the run command, whose build's
// manifest is still the content's, generates the set again.
void expectAnIncompleteSetIsGeneratedAgain(const TempDir& dir) {
    const fs::path root = runContentFolder(dir);
    const std::vector<std::string> check{contentTool.string(), "check", root.string()};
    // The check must pass on the untouched set first, so that its later failure can be put down to
    // the two changes.
    auto complete = runToEnd(check, dir);
    EXPECT_EQ(complete.status, 0) << complete.err;

    const fs::path deleted = moviePath(root, "High", catalogue::persons(), 3);
    const fs::path cut = moviePath(root, "Low", catalogue::city(), 10);
    // Remembered before the damage, to show that the second generation restores the same bytes.
    const Bytes deletedBytes = readBytes(deleted);
    const Bytes cutBytes = readBytes(cut);
    fs::remove(deleted);
    // The file is still there at half its size, so looking for its presence alone would not find
    // the fault.
    fs::resize_file(cut, cutBytes.size() / 2);
    auto incomplete = runToEnd(check, dir);
    EXPECT_EQ(incomplete.status, 1);
    EXPECT_NE(incomplete.err.find("missing High/Persons/Persons_003.swf"), std::string::npos)
        << incomplete.err;
    EXPECT_NE(incomplete.err.find("Low/City/City_010.swf has"), std::string::npos) << incomplete.err;

    const fs::path manifest = fs::path(TULVARO_SOURCE_DIR) / "catalogue" / "sample-digests.sha256";
    auto run = runApp(dir, makeFakeBuild(dir, TestServer::unusedPort(), "exit 0\n", manifest));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("generating the sample movies"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(deleted), deletedBytes);
    EXPECT_EQ(readBytes(cut), cutBytes);
    EXPECT_EQ(runToEnd(check, dir).status, 0);
}

} // namespace

// One test for everything that needs the generated set: the suite runs each test in a process of
// its own, and the set is a few hundred MiB, so it is generated here once (and once more only to
// show that a second run writes the same bytes).
TEST(ContentTool, SampleContentIsCompleteReproducibleAndPlaysThroughItsServer) {
    TempDir dir;
    // Where the run command keeps it, so that the run command is tried on it last.
    const fs::path content = runContentFolder(dir);
    auto first = runToEnd({contentTool.string(), "generate", content.string()}, dir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_FALSE(readText(content / "probe").empty());
    {
        // Each step has a block of its own, so that its trace ends with it and does not label the
        // failures of later steps.
        SCOPED_TRACE("every movie");
        expectEveryMovie(content);
    }
    {
        SCOPED_TRACE("manifest");
        expectManifest(content);
    }
    {
        SCOPED_TRACE("regenerated");
        // Written to another folder from nothing, so that equal results cannot come from files
        // left by the first run.
        auto second = runToEnd({contentTool.string(), "generate", (dir / "again").string()}, dir);
        ASSERT_EQ(second.status, 0) << second.err;
        expectSameContent(content, dir / "again");
        fs::remove_all(dir / "again");
    }
    {
        SCOPED_TRACE("served and played");
        expectOneMoviePerSectionPlays(content, dir);
    }
    {
        SCOPED_TRACE("checked and generated again");
        // This step deletes and cuts files of the set, so the steps that need it whole have to
        // come before.
        expectAnIncompleteSetIsGeneratedAgain(dir);
    }
}

TEST(ContentTool, ServerAnswersOnlyFromItsFolderAndStopsCleanlyOnEitherSignal) {
    TempDir dir;
    const fs::path root = dir / "served";
    const std::string movie(32 * 1024, 'm');
    writeText(root / "Tulvaro" / "High" / "Aqsa" / "Aqsaa_001.swf", movie);
    // Lies next to the served folder, and its text must not turn up in any answer.
    writeText(dir / "secret", "outside");
    fs::create_directories(root / "Tulvaro" / "Low");
    // The link itself is inside the folder and only its target is outside, so the request path
    // alone does not give it away.
    fs::create_symlink(dir / "secret", root / "Tulvaro" / "Low" / "link.swf");

    struct Case {
        const char* name;
        int signal;
        std::vector<std::string> options;
    };
    // At 512 KiB/s the 32 KiB movie takes about a sixteenth of a second, enough to go through the
    // paced path without slowing the test.
    const Case cases[] = {{"unpaced, interrupted", SIGINT, {}},
                          {"paced, terminated", SIGTERM, {"--rate", "512"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int port = TestServer::unusedPort();
        auto server = startServer(root, port, dir.path(), c.options);
        ASSERT_TRUE(server);
        httplib::Client client("127.0.0.1", port);

        auto got = client.Get("/Tulvaro/High/Aqsa/Aqsaa_001.swf");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, 200);
        EXPECT_EQ(got->body, movie);
        got = client.Get("/probe");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->status, 200);
        // The list mixes plain and percent-encoded parent steps, the link, a folder and a movie
        // that does not exist; the answer has to be the same 404 for each.
        for (const char* outside :
             {"/../secret", "/%2e%2e/secret", "/Tulvaro/../../secret", "/Tulvaro/Low/link.swf", "/Tulvaro",
              "/Tulvaro/High/Aqsa/Aqsaa_002.swf"}) {
            got = client.Get(outside);
            ASSERT_TRUE(got) << outside;
            EXPECT_EQ(got->status, 404) << outside;
            EXPECT_EQ(got->body.find("outside"), std::string::npos) << outside;
        }

        server->signal(c.signal);
        // Status 0 shows that the server handled the signal itself; being ended by it would give
        // 128 + 2 = 130 for SIGINT or 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ(server->wait(), 0) << server->err();
        std::string log = server->out();
        // 32 * 1024 is the 32768 in the log line.
        EXPECT_NE(log.find("GET /Tulvaro/High/Aqsa/Aqsaa_001.swf 200 32768\n"), std::string::npos) << log;
        EXPECT_NE(log.find("GET /probe 200 "), std::string::npos) << log;
        EXPECT_NE(log.find("GET /Tulvaro/Low/link.swf 404 "), std::string::npos) << log;
        EXPECT_NE(log.find("\nstopped\n"), std::string::npos) << log;
    }
}

TEST(ContentTool, StopDoesNotWaitForAPacedAnswerToFinish) {
    TempDir dir;
    // At 1 KiB/s this answer would take a minute.
    writeText(dir / "served" / "slow.swf", std::string(60 * 1024, 's'));
    int port = TestServer::unusedPort();
    auto server = startServer(dir / "served", port, dir.path(), {"--rate", "1"});
    ASSERT_TRUE(server);
    // Atomic because the download thread sets it while this thread polls it.
    std::atomic<bool> receiving = false;
    std::thread download([port, &receiving] {
        httplib::Client client("127.0.0.1", port);
        // The first piece of the body shows that the answer is under way, and returning true lets
        // the transfer go on.
        client.Get("/slow.swf", [&receiving](const char*, std::size_t) {
            receiving = true;
            return true;
        });
    });
    auto deadline = std::chrono::steady_clock::now() + hangLimit;
    while (!receiving && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // An expectation and not an assertion: leaving the test here would destroy a thread that has
    // not been joined, which ends the program.
    EXPECT_TRUE(receiving);
    server->signal(SIGTERM);
    // 60 KiB at 1 KiB/s would need 60 s, so a server that finished the answer first would miss
    // these 10 s.
    EXPECT_EQ(server->wait(10s), 0);
    download.join();
}

TEST(ContentTool, ServerAnswersTheProbeWhileManyConnectionsAreIdleOrSlow) {
    TempDir dir;
    writeText(dir / "served" / "Tulvaro" / "High" / "Aqsa" / "Aqsaa_001.swf", std::string(1024, 'm'));
    int port = TestServer::unusedPort();
    auto server = startServer(dir / "served", port, dir.path());
    ASSERT_TRUE(server);

    // Idle: half of them silent from the start, half kept alive after one answered request.
    Connections idle;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(idle.open(port)) << i;
        // Odd numbers send a request and even ones stay silent, 100 of each. HTTP/1.1 keeps a
        // connection open after the answer unless told otherwise.
        if (i % 2 == 1) {
            ASSERT_TRUE(sendText(idle.last(), "GET /probe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            // Waiting for the answer makes sure that the connection is idle and not still being
            // served.
            ASSERT_TRUE(receiveUntil(idle.last(), probeAnswer, hangLimit)) << i;
        }
    }
    // Slow: requests that never end, one byte at a time, each holding a worker while it lasts.
    Connections slow;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(slow.open(port)) << i;
        // The header line is left open and the blank line that ends a request is not sent, so the
        // server has to go on reading.
        ASSERT_TRUE(sendText(slow.last(), "GET /probe HTTP/1.1\r\nX-Slow: "));
    }
    // Declared after the sockets, so it is destroyed before them: a jthread asks its function to
    // stop and joins it, and no byte is sent on a closed socket even if an assertion leaves the
    // test early.
    std::jthread trickle([&slow](std::stop_token stop) {
        while (!stop.stop_requested()) {
            for (int fd : slow.all())
                sendText(fd, "a");
            std::this_thread::sleep_for(100ms);
        }
    });

    // A liveness check: the deadline only turns a starved server into a failure instead of a hang.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5s);
    client.set_read_timeout(5s);
    auto got = client.Get("/probe");
    ASSERT_TRUE(got) << "no answer to the probe";
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, probeAnswer);

    trickle.request_stop();
    trickle.join();
}

TEST(ContentTool, TakenPortStopsTheServerAndTheRunCommandAtOnce) {
    TempDir dir;
    fs::create_directories(dir / "served");
    int port = TestServer::unusedPort();
    auto first = startServer(dir / "served", port, dir.path());
    ASSERT_TRUE(first);
    const std::string inUse = "port " + std::to_string(port) + " is in use";

    // Returns only when the second server has ended by itself; one that kept trying would run into
    // the limit and give -1.
    auto second = runToEnd(
        {contentTool.string(), "serve", (dir / "served").string(), "--port", std::to_string(port)}, dir);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find(inUse), std::string::npos) << second.err;

    auto run = runApp(dir, makeFakeBuild(dir, port, "touch " + (dir / "app-started").string() + "\n"));
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(inUse), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("could not start on port " + std::to_string(port)), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "app-started"));

    // The first server must still be running and stop normally, undisturbed by the two failed
    // starts.
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(), 0);
}

TEST(ContentTool, RunCommandServesWhileTheAppRunsAndStopsTheServerAfter) {
    TempDir dir;
    int port = TestServer::unusedPort();
    // The app stand-in records the options it was given and fetches the probe while it runs.
    std::string app = "echo \"$@\" > " + (dir / "app-options").string() +
                      "\ncurl -sf http://127.0.0.1:" + std::to_string(port) + "/probe > " +
                      (dir / "app-probe").string() + "\n";

    auto run = runApp(dir, makeFakeBuild(dir, port, app), {"--fps", "30"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readText(dir / "app-options"), "--fps 30\n");
    // With -f, curl fails on an HTTP error instead of writing the error page, so this text can
    // come only from a successful probe during the app's run.
    EXPECT_EQ(readText(dir / "app-probe"), probeAnswer) << run.err;
    // The script has returned by now, so the server's last line must already be in its log.
    EXPECT_NE(readText(dir / "data" / "tulvaro" / "server.log").find("\nstopped\n"), std::string::npos);
    httplib::Client client("127.0.0.1", port);
    // With no server on the port the connection fails and the result is false.
    EXPECT_FALSE(client.Get("/probe")) << "the server outlived the app";
}
