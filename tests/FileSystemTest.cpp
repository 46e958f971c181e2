/*
 * Checks a file layer that maps device paths such as /storage/emulated/0/x onto a host folder, and
 * a stream that prepares new content aside and puts it in place at close. A fixture test gets its
 * own temporary tree with a device and a package folder, seeds and inspects it with plain host
 * calls, and acts on it through FileReference and FileStream. Failures are compared as short
 * reason words, and saves also by the trace lines they leave. Where a system call has to fail, or
 * a process has to die between two calls, RecordingCalls is put under the stream with setCalls
 * before the stream is opened.
 */
#include "runtime/base/Trace.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/files/FileReference.h"
#include "runtime/files/FileStream.h"
#include "tests/support/ResultText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tulvaro;
using tulvaro::test::reasonOf;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with "" alone does not show
// that the file is there.
std::string readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes missing parent folders first, so a deep path is seeded in one line. The unnamed stream is
// destroyed at the end of its statement, which flushes and closes the file before the caller goes
// on.
void writeHost(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Lists folders, links and hidden names as well as files, but nothing deeper, so an exact
// comparison also catches a forgotten temporary. The iterator throws if the folder does not exist.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Takes the characters without a terminating null, so the byte counts in the trace lines equal the
// text lengths: "short" counts as 5.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The system's own calls, each recorded by name. A call listed in failures fails with its errno
// instead, and beforeCall runs ahead of every call.
class RecordingCalls : public FileStreamCalls {
public:
    // Attempts in order, including those that failures then turns into errors.
    std::vector<std::string> made;
    // Keyed by method name. An entry stays in force for every later call of that name, not just
    // the next one.
    std::map<std::string, int> failures;
    // May be left empty. It runs once the name is recorded but before the call has any effect, so
    // blocking inside it freezes a save with that step not yet done.
    std::function<void(const std::string& call)> beforeCall;

    // The qualified call goes straight to the base class. Without the qualifier it would dispatch
    // back to this override and recurse without end. The same holds for the overrides below.
    int openUnnamed(const char* folder) override {
        return run("openUnnamed", [&] { return FileStreamCalls::openUnnamed(folder); });
    }
    int openNamed(char* pattern) override {
        return run("openNamed", [&] { return FileStreamCalls::openNamed(pattern); });
    }
    ssize_t write(int descriptor, const void* data, std::size_t size) override {
        return run("write", [&] { return FileStreamCalls::write(descriptor, data, size); });
    }
    int fsync(int descriptor) override {
        return run("fsync", [&] { return FileStreamCalls::fsync(descriptor); });
    }
    int link(int descriptor, const char* path) override {
        return run("link", [&] { return FileStreamCalls::link(descriptor, path); });
    }
    int rename(const char* from, const char* to) override {
        return run("rename", [&] { return FileStreamCalls::rename(from, to); });
    }
    int syncFolder(const char* folder) override {
        return run("syncFolder", [&] { return FileStreamCalls::syncFolder(folder); });
    }

private:
    // The return type is taken from the wrapped call, ssize_t for write and int for the others, so
    // one template serves them all and -1 converts to either.
    template <typename Call> auto run(const std::string& name, Call call) -> decltype(call()) {
        made.push_back(name);
        if (beforeCall)
            beforeCall(name);
        if (auto failure = failures.find(name); failure != failures.end()) {
            // Set directly before the return so that nothing in between can overwrite it: the
            // stream's reason words come from errno, for example ENOSPC giving no-space.
            errno = failure->second;
            return -1;
        }
        return call();
    }
};

class FileSystemTest : public ::testing::Test {
protected:
    // Device and package are sibling folders, so a path that slips from one area into the other
    // ends up at a different host path and is noticed.
    FileSystemTest() : fileSystem(temp / "device", trace) {
        fs::create_directories(temp / "device");
        fs::create_directories(temp / "package");
        fileSystem.setPackageFolder(temp / "package");
    }

    // The device path must start with a slash. Dropping it matters, because joining an absolute
    // path with / would throw away the temp folder: "/a/b" becomes a/b below the device folder. An
    // empty path makes substr throw.
    fs::path host(std::string_view devicePath) const { return temp / "device" / devicePath.substr(1); }

    // Saves as the app does: open, one write, close; the first failure is the result.
    Result<void> save(const FileReference& file, std::string_view content) {
        FileStream stream;
        TRY(stream.open(file, FileMode::Write));
        Result<void> written = stream.write(bytesOf(content));
        // close runs whatever write returned, and its own result counts only when the write
        // succeeded.
        Result<void> closed = stream.close();
        return written ? closed : written;
    }

    // Saves two pieces to the file in a child process, which stops for good just before its
    // occurrence-th call named stopBefore; it is killed there, as by kill -9 or a power cut.
    void killSaveBefore(const FileReference& file, const std::string& stopBefore, int occurrence,
                        bool unnamedFiles) {
        // Two pipes set the meeting point. The child sends a byte through ready when it reaches
        // the chosen call and then blocks reading hold, so the parent kills it at a known step
        // without relying on timing. The child keeps its own copy of the write end of hold, so
        // that read cannot report end of file.
        int ready[2], hold[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(hold), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Exists only in the child's copy of the process; the parent never uses it.
            RecordingCalls calls;
            if (!unnamedFiles)
                calls.failures["openUnnamed"] = EOPNOTSUPP;
            int seen = 0;
            calls.beforeCall = [&](const std::string& call) {
                char byte = 1;
                // The order of these tests counts. Only a call with the chosen name raises seen,
                // and the byte is sent only at the wanted occurrence. With "write" and 2, the
                // first write raises seen to 1 and goes ahead; the second raises it to 2, sends
                // the byte and falls into the wait.
                if (call != stopBefore || ++seen != occurrence || ::write(ready[1], &byte, 1) != 1)
                    return;
                // Nothing ever writes to hold: the child waits here until it is killed.
                while (::read(hold[0], &byte, 1) != 0) {
                }
            };
            FileStream stream;
            // Has to come before open, since opening already makes the first recorded call.
            stream.setCalls(calls);
            // The child stops inside one of these and is killed; what they return never counts.
            [[maybe_unused]] bool saved = stream.open(file, FileMode::Write) &&
                                          stream.write(bytesOf("the first half of the new movie, ")) &&
                                          stream.write(bytesOf("the second half of the new movie")) &&
                                          stream.close();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has closed its own write end, so if the child exits without reaching the
        // chosen call, this read returns 0 and the check fails instead of hanging.
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the save ended before it stopped";
        ::kill(child, SIGKILL);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // Death by SIGKILL shows that the child was still waiting. Had it finished the save, it
        // would have left through _exit and the status would show a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ::close(ready[0]);
        ::close(hold[0]);
        ::close(hold[1]);
    }

    // Declaration order matters: fileSystem is built from temp and trace, and traces from trace,
    // so those two must come first. Destruction runs the other way round, which removes temp last.
    test::TempDir temp;
    Trace trace;
    DeviceFileSystem fileSystem;
    test::TraceCapture traces{trace};
};

// A .. step is fine while it stays inside the area. From /storage/emulated/0,
// "../../sdcard0/x.swf" climbs to /storage and gives /storage/sdcard0/x.swf, while four steps up
// pass the root and give escapes-device. Package paths have a root of their own and stay relative
// after normalising.
TEST_F(FileSystemTest, PathsNormaliseAndNeverLeaveTheirArea) {
    enum class Kind { Absolute, Resolved, Package };
    struct Case {
        Kind kind;
        const char* base; // for Resolved
        const char* path;
        const char* expected; // normalised path, or nullptr when invalid
        const char* reason;
    };
    const Case cases[] = {
        {Kind::Absolute, "", "/storage/emulated/0/Kalvex/x.swf", "/storage/emulated/0/Kalvex/x.swf", ""},
        {Kind::Absolute, "", "/storage//emulated/./0/", "/storage/emulated/0", ""},
        {Kind::Absolute, "", "/a/b/../c", "/a/c", ""},
        {Kind::Absolute, "", "/a/..", "/", ""},
        {Kind::Absolute, "", "/..", nullptr, "escapes-device"},
        {Kind::Absolute, "", "/a/../../etc/passwd", nullptr, "escapes-device"},
        {Kind::Absolute, "", "storage/x", nullptr, "not-absolute"},
        {Kind::Absolute, "", "", nullptr, "not-absolute"},
        {Kind::Resolved, "/storage/emulated/0", "Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf",
         "/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf", ""},
        {Kind::Resolved, "/storage/emulated/0", "../../sdcard0/x.swf", "/storage/sdcard0/x.swf", ""},
        {Kind::Resolved, "/storage/emulated/0", "../../../../x.swf", nullptr, "escapes-device"},
        {Kind::Resolved, "/storage/emulated/0", "/etc/passwd", nullptr, "not-relative"},
        {Kind::Resolved, "/..", "x.swf", nullptr, "escapes-device"},
        {Kind::Package, "", "index.swf", "index.swf", ""},
        {Kind::Package, "", "./movies/../index.swf", "index.swf", ""},
        {Kind::Package, "", "../outside.swf", nullptr, "escapes-package"},
        {Kind::Package, "", "movies/../../outside.swf", nullptr, "escapes-package"},
        {Kind::Package, "", "/index.swf", nullptr, "not-relative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.path);
        // Only the branch for the row's kind is evaluated. In the row with base "/..", resolve is
        // called on a reference that is already invalid, and the error of the base has to come
        // through unchanged.
        FileReference file = c.kind == Kind::Absolute   ? fileSystem.file(c.path)
                             : c.kind == Kind::Resolved ? fileSystem.file(c.base).resolve(c.path)
                                                        : fileSystem.packageFile(c.path);
        // An invalid reference can still be questioned: error and hostPath give the same reason,
        // and exists answers false.
        if (!c.expected) {
            EXPECT_FALSE(file.isValid());
            EXPECT_EQ(file.error().word(), c.reason);
            EXPECT_EQ(reasonOf(file.hostPath()), c.reason);
            EXPECT_FALSE(file.exists());
            continue;
        }
        ASSERT_TRUE(file.isValid()) << file.error().word();
        EXPECT_EQ(file.devicePath(), c.expected);
        fs::path folder = c.kind == Kind::Package ? temp / "package" : temp / "device";
        // Removes the leading slash so that the join stays below folder. For "/" nothing remains,
        // and the comparison is then with folder itself, because folder / "" would add a trailing
        // separator and compare as a different path.
        std::string relative = c.expected[0] == '/' ? c.expected + 1 : c.expected;
        EXPECT_EQ(file.hostPath().value(), relative.empty() ? folder : folder / relative);
    }
}

TEST_F(FileSystemTest, DirectoriesOfTheDevice) {
    EXPECT_EQ(fileSystem.userDirectory().devicePath(), "/storage/emulated/0");
    // The device picks the app's storage directory.
    ASSERT_TRUE(fileSystem.setStorageDirectory("/data/data/tulvaro/files"));
    EXPECT_EQ(fileSystem.storageDirectory().devicePath(), "/data/data/tulvaro/files");

    ASSERT_TRUE(fileSystem.setUserDirectory("/mnt/user/7/"));
    EXPECT_EQ(fileSystem.userDirectory().resolve("Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf").devicePath(),
              "/mnt/user/7/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");
    // Both refused values must leave the earlier directory in force, which the last check
    // confirms. That check also shows that the trailing slash of "/mnt/user/7/" was dropped.
    EXPECT_EQ(reasonOf(fileSystem.setUserDirectory("mnt/user")), "not-absolute");
    EXPECT_EQ(reasonOf(fileSystem.setUserDirectory("/../mnt")), "escapes-device");
    EXPECT_EQ(fileSystem.userDirectory().devicePath(), "/mnt/user/7");
}

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    // A variable that was not set before is removed again rather than left as an empty string,
    // since code that reads it can tell the two apart.
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the uses here pass string
    // literals.
    const char* name_;
    // No value means that the variable was not set at all.
    std::optional<std::string> old_;
};

TEST(DeviceFileSystemDefaults, RootFollowsTheXdgDataFolder) {
    // Fixed for both halves of the test, so the fallback path does not depend on the machine that
    // runs it.
    ScopedEnvironment home("HOME", "/home/someone");
    {
        // The inner block ends before the second half sets the same variable, so each half sees
        // only its own value.
        ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(DeviceFileSystem::defaultDeviceRoot(), fs::path("/xdg/data/tulvaro/device"));
    }
    // The XDG rules say a relative value is to be ignored.
    ScopedEnvironment xdg("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(DeviceFileSystem::defaultDeviceRoot(), fs::path("/home/someone/.local/share/tulvaro/device"));
}

// A folder with a movie's name does not count as a file. The package and the device are separate
// areas, and so are two storage folders: index.swf is found in the package but not as /index.swf,
// and a.swf not under sdcard0.
TEST_F(FileSystemTest, ExistsOnlyForRegularFiles) {
    writeHost(host("/storage/emulated/0/Kalvex/a.swf"), "movie");
    writeHost(temp / "package" / "index.swf", "menu");
    fs::create_directories(host("/storage/emulated/0/Kalvex/Folder.swf"));
    EXPECT_TRUE(fileSystem.file("/storage/emulated/0/Kalvex/a.swf").exists());
    EXPECT_FALSE(fileSystem.file("/storage/emulated/0/Kalvex/missing.swf").exists());
    EXPECT_FALSE(fileSystem.file("/storage/emulated/0/Kalvex/Folder.swf").exists());
    EXPECT_FALSE(fileSystem.file("/storage/sdcard0/Kalvex/a.swf").exists());
    EXPECT_TRUE(fileSystem.packageFile("index.swf").exists());
    EXPECT_FALSE(fileSystem.file("/index.swf").exists());
}

TEST_F(FileSystemTest, ReadAllReplacesTheBufferWithTheWholeFile) {
    // The pattern i * 7, cut to one byte, runs through all 256 values before it repeats, because 7
    // is odd. Zero bytes and line ends are therefore in the file, and a read that changes or stops
    // at one of them fails the comparison.
    std::string content(100000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    writeHost(host("/storage/emulated/0/a.swf"), content);
    writeHost(host("/storage/emulated/0/empty.swf"), "");
    writeHost(temp / "package" / "index.swf", "menu");

    struct Case {
        FileReference file;
        std::string expected;
    };
    const Case cases[] = {{fileSystem.file("/storage/emulated/0/a.swf"), content},
                          {fileSystem.file("/storage/emulated/0/empty.swf"), ""},
                          {fileSystem.packageFile("index.swf"), "menu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.devicePath());
        Bytes buffer(200000, 0xAA); // longer than any file: nothing of it may stay
        FileStream stream;
        ASSERT_TRUE(stream.open(c.file, FileMode::Read));
        ASSERT_TRUE(stream.readAll(buffer, kMaxMovieBytes));
        EXPECT_EQ(buffer, bytesOf(c.expected));
        // From the start again, not from where the last read ended.
        ASSERT_TRUE(stream.readAll(buffer, kMaxMovieBytes));
        EXPECT_EQ(buffer.size(), c.expected.size());
        EXPECT_TRUE(stream.close());
        EXPECT_FALSE(stream.isOpen());
    }
    // Opening, reading and closing for reading leave no trace line, not even for the empty file.
    EXPECT_TRUE(traces.empty());
}

// After a failed open the stream stays closed, so readAll answers not-open and must return before
// it touches the buffer.
TEST_F(FileSystemTest, ReadFailuresLeaveTheBufferAlone) {
    fs::create_directories(host("/storage/emulated/0/Folder.swf"));
    struct Case {
        const char* path;
        const char* reason;
    };
    // On Linux a plain read-only open of a folder succeeds, so the is-a-directory expected from
    // open does not come about by itself.
    const Case cases[] = {{"/storage/emulated/0/missing.swf", "not-found"},
                          {"/storage/emulated/0/Folder.swf", "is-a-directory"},
                          {"/../x.swf", "escapes-device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileStream stream;
        EXPECT_EQ(reasonOf(stream.open(fileSystem.file(c.path), FileMode::Read)), c.reason);
        Bytes buffer = bytesOf("kept");
        EXPECT_EQ(reasonOf(stream.readAll(buffer, kMaxMovieBytes)), "not-open");
        EXPECT_EQ(buffer, bytesOf("kept"));
    }
}

TEST_F(FileSystemTest, ReadAllRefusesAFileOverTheLimitUnread) {
    writeHost(host("/storage/emulated/0/a.swf"), "0123456789");
    struct Case {
        std::uint64_t limit;
        const char* reason; // "" when it reads
    };
    // The file holds 10 bytes. Limit 10 reads it and 9 refuses it, so the limit itself is still
    // allowed, and 0 is a real limit rather than a sign for none.
    for (const Case c : {Case{10, ""}, Case{9, "too-large"}, Case{0, "too-large"}}) {
        SCOPED_TRACE(c.limit);
        FileStream stream;
        ASSERT_TRUE(stream.open(fileSystem.file("/storage/emulated/0/a.swf"), FileMode::Read));
        Bytes buffer = bytesOf("kept");
        EXPECT_EQ(reasonOf(stream.readAll(buffer, c.limit)), c.reason);
        // The first character of an empty reason is the null terminator, which counts as false
        // here, so the row that succeeds expects the file and the refused ones the untouched
        // buffer.
        EXPECT_EQ(buffer, bytesOf(*c.reason ? "kept" : "0123456789"));
    }
}

// Memory that is not there fails the read; it does not end the program.
TEST_F(FileSystemTest, ReadThatFindsNoMemoryFailsWithAReason) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the program on any failed allocation";
#else
    fs::path file = host("/storage/emulated/0/a.swf");
    writeHost(file, "");
    fs::resize_file(file, 512u << 20); // sparse: reading it takes the memory, not the disk
    // The memory limit is set in a child because it covers the whole process: set here, it would
    // also starve the tests that run afterwards.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for what the child has now and a little more, not for the file.
        std::ifstream statm("/proc/self/statm");
        // The first number in statm is the size of the process's address space in pages, the same
        // quantity that RLIMIT_AS limits.
        std::uint64_t pages = 0;
        statm >> pages;
        // The present size plus 64 MiB, far below the 512 MiB that the file would need.
        rlim_t bytes = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + (64u << 20));
        rlimit limit{bytes, bytes};
        FileStream stream;
        Bytes buffer;
        // The chain stops at the first step that goes wrong, so exit code 0 means that all of them
        // held. The reason checked needs kMaxMovieBytes to be at least 512 MiB, as a smaller limit
        // would refuse the file as too-large before any memory is asked for.
        bool failed = ::setrlimit(RLIMIT_AS, &limit) == 0 &&
                      stream.open(fileSystem.file("/storage/emulated/0/a.swf"), FileMode::Read) &&
                      reasonOf(stream.readAll(buffer, kMaxMovieBytes)) == "out-of-memory" && buffer.empty();
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

TEST_F(FileSystemTest, WriteCreatesFoldersAndReplacesTheFileWhole) {
    FileReference file = fileSystem.userDirectory().resolve("Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");
    fs::path target = host("/storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf");

    FileStream stream;
    ASSERT_TRUE(stream.open(file, FileMode::Write));
    // Two writes make one save and one trace line. The number in that line is their sum, 13 + 7 =
    // 20 bytes.
    ASSERT_TRUE(stream.write(bytesOf("a long first ")));
    ASSERT_TRUE(stream.write(bytesOf("version")));
    EXPECT_FALSE(fs::exists(target)) << "the target changes only at close";
    ASSERT_TRUE(stream.close());
    EXPECT_EQ(readHost(target), "a long first version");

    // Five bytes over twenty: a save that wrote into the old file without cutting it would leave a
    // tail of the first version.
    ASSERT_TRUE(save(file, "short"));
    EXPECT_EQ(readHost(target), "short");
    EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"Aqsaa_001.swf"});
    EXPECT_EQ(traces,
              (std::vector<std::string>{"write /storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf 20",
                                        "write /storage/emulated/0/Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf 5"}));
}

TEST_F(FileSystemTest, DirectoryAtTheTargetFailsTheRenameAndKeepsIt) {
    fs::path target = host("/storage/emulated/0/Kalvex/a.swf");
    // Writing a file below a.swf makes a.swf itself a folder with content, which a rename cannot
    // replace with a file.
    writeHost(target / "inside", "kept");

    EXPECT_EQ(reasonOf(save(fileSystem.file("/storage/emulated/0/Kalvex/a.swf"), "new")), "is-a-directory");
    EXPECT_EQ(readHost(target / "inside"), "kept");
    // The new file, ready to be renamed, must also be cleaned away when the rename fails.
    EXPECT_EQ(namesIn(target.parent_path()), std::set<std::string>{"a.swf"});
    EXPECT_EQ(traces,
              std::vector<std::string>{"write failed /storage/emulated/0/Kalvex/a.swf is-a-directory"});
}

TEST_F(FileSystemTest, OpenForWritingFailsWithAReason) {
    // A regular file in the place of a folder stops the creation of anything below it.
    writeHost(host("/storage/emulated/0/Kalvex"), "a file where a folder must be");
    writeHost(temp / "package" / "index.swf", "menu");
    struct Case {
        FileReference file;
        const char* reason;
    };
    const Case cases[] = {
        {fileSystem.file("/storage/emulated/0/Kalvex/Tulvaro/a.swf"), "not-a-directory"},
        {fileSystem.file("/storage/emulated/0/../../../../a.swf"), "escapes-device"},
        {fileSystem.packageFile("index.swf"), "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.devicePath());
        // Each row expects exactly one line, so the lines of the row before have to go.
        traces.clear();
        FileStream stream;
        EXPECT_EQ(reasonOf(stream.open(c.file, FileMode::Write)), c.reason);
        EXPECT_FALSE(stream.isOpen());
        // The write after the failed open must not add a second line to the trace; the failure was
        // already reported by open.
        EXPECT_EQ(reasonOf(stream.write(bytesOf("x"))), "not-open");
        EXPECT_EQ(traces, std::vector<std::string>{"write failed " + c.file.devicePath() + " " + c.reason});
    }
    EXPECT_EQ(readHost(host("/storage/emulated/0/Kalvex")), "a file where a folder must be");
    EXPECT_EQ(readHost(temp / "package" / "index.swf"), "menu");
    // A refused open leaves neither new folders nor a temporary behind.
    EXPECT_EQ(namesIn(host("/storage/emulated/0")), std::set<std::string>{"Kalvex"});
}

TEST_F(FileSystemTest, StreamDroppedWithoutCloseLeavesTheTargetAsItWas) {
    fs::path folder = host("/storage/emulated/0/Kalvex");
    writeHost(folder / "old.swf", "old");
    // One name exists already and the other does not. The stream is destroyed at the end of each
    // pass, without close, after it has taken content.
    for (const char* name : {"old.swf", "new.swf"}) {
        SCOPED_TRACE(name);
        FileStream stream;
        ASSERT_TRUE(
            stream.open(fileSystem.file(std::string("/storage/emulated/0/Kalvex/") + name), FileMode::Write));
        ASSERT_TRUE(stream.write(bytesOf("replacement")));
    }
    EXPECT_EQ(readHost(folder / "old.swf"), "old");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"old.swf"});
    // A dropped stream counts neither as a finished save nor as a failed one, so the trace stays
    // empty.
    EXPECT_TRUE(traces.empty());
}

TEST_F(FileSystemTest, FailedWriteSyncLinkOrRenameKeepsTheOldFile) {
    struct Case {
        const char* call;
        int error;
        const char* reason;
    };
    // Each row breaks one step of a save over an existing file. The injected error meets every
    // call of that name, so link fails for the target and for a hidden name alike, and its ENOSPC
    // must not be treated like the ordinary case of a name that is taken.
    const Case cases[] = {{"write", ENOSPC, "no-space"},
                          {"fsync", EIO, "io-error"},
                          {"link", ENOSPC, "no-space"},
                          {"rename", EROFS, "read-only"}};
    fs::path folder = host("/storage/emulated/0/Kalvex");
    writeHost(folder / "a.swf", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        traces.clear();
        RecordingCalls calls;
        calls.failures[c.call] = c.error;
        FileStream stream;
        stream.setCalls(calls);
        ASSERT_TRUE(stream.open(fileSystem.file("/storage/emulated/0/Kalvex/a.swf"), FileMode::Write));
        Result<void> written = stream.write(bytesOf("new"));
        // The string_view makes this a comparison of text; two char pointers would compare
        // addresses. Only the write row fails here, as syncing, linking and renaming wait until
        // close.
        EXPECT_EQ(written.ok(), c.call != std::string_view("write"));
        // In the write row close reports the earlier write's reason again, so a caller that looks
        // only at close still learns that the save failed.
        EXPECT_EQ(reasonOf(stream.close()), c.reason);
        EXPECT_EQ(readHost(folder / "a.swf"), "old");
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"a.swf"});
        EXPECT_EQ(traces, std::vector<std::string>{
                              std::string("write failed /storage/emulated/0/Kalvex/a.swf ") + c.reason});
    }
}

// The new file is on the disk before any name points at it, and its name is on the disk after.
TEST_F(FileSystemTest, SaveSyncsTheFileBeforeNamingItAndTheFolderAfter) {
    using Calls = std::vector<std::string>;
    struct Case {
        const char* what;
        bool oldFile;
        // False makes openUnnamed fail with EOPNOTSUPP, the error Linux gives where a file system
        // cannot make unnamed temporary files. The save then has to fall back on openNamed.
        bool unnamedFiles;
        // Saved in the steps a download's worker takes (stage, then place) rather than by close.
        bool staged;
        // Attempts that fail are listed too, such as openUnnamed in the row without unnamed files.
        Calls expected;
    };
    // The routes differ in how the data gets its name. A file from openNamed has one from the
    // start, so it needs no link. The staged row has a single link where the ordinary save over an
    // old file has two: it takes the hidden name straight away, without first trying the target's.
    // In all of them fsync comes before link or rename, and syncFolder last.
    const Case cases[] = {
        {"new file", false, true, false, {"openUnnamed", "write", "fsync", "link", "syncFolder"}},
        // Linking over the old file fails; a hidden name beside it is then renamed over it.
        {"over an old file",
         true,
         true,
         false,
         {"openUnnamed", "write", "fsync", "link", "link", "rename", "syncFolder"}},
        {"no unnamed files",
         true,
         false,
         false,
         {"openUnnamed", "openNamed", "write", "fsync", "rename", "syncFolder"}},
        {"staged and placed",
         true,
         true,
         true,
         {"openUnnamed", "write", "fsync", "link", "rename", "syncFolder"}},
    };
    fs::path folder = host("/storage/emulated/0/Kalvex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the whole folder, so the first row also covers a save that has to create it.
        fs::remove_all(folder);
        if (c.oldFile)
            writeHost(folder / "a.swf", "old");
        traces.clear();
        RecordingCalls calls;
        if (!c.unnamedFiles)
            calls.failures["openUnnamed"] = EOPNOTSUPP;
        FileStream stream;
        stream.setCalls(calls);
        FileReference file = fileSystem.file("/storage/emulated/0/Kalvex/a.swf");
        // Taken in steps, the save is reported by the caller: traceSave gets the result of place,
        // and the single line expected below shows that place adds none of its own.
        if (c.staged) {
            ASSERT_TRUE(stream.openToWrite(file));
            ASSERT_TRUE(stream.write(bytesOf("new")));
            ASSERT_TRUE(stream.stage());
            Result<void> placed = stream.place();
            ASSERT_TRUE(placed);
            stream.traceSave(placed);
        } else {
            ASSERT_TRUE(stream.open(file, FileMode::Write));
            ASSERT_TRUE(stream.write(bytesOf("new")));
            ASSERT_TRUE(stream.close());
        }
        EXPECT_EQ(calls.made, c.expected);
        EXPECT_EQ(readHost(folder / "a.swf"), "new");
        // Exactly 0644, whichever route made the file. A temporary from mkstemp, for one, starts
        // out as 0600.
        EXPECT_EQ(fs::status(folder / "a.swf").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"a.swf"});
        EXPECT_EQ(traces, std::vector<std::string>{"write /storage/emulated/0/Kalvex/a.swf 3"});
    }
}

// Killed at any moment, a save leaves the old file (or none) and never part of the new one. Where
// a named file of ours is left, the next save into the folder removes it.
TEST_F(FileSystemTest, SaveKilledMidWayLeavesTheOldFileAndNoTemporaryPastTheNextSave) {
    struct Case {
        const char* what;
        bool oldFile;
        bool unnamedFiles;
        const char* stopBefore;
        // Counted from 1 and only among calls named stopBefore: "write" with 2 stops after the
        // first half is written and before the second.
        int occurrence;
        // True when the new file already has a name at the moment of the kill. An unnamed file
        // goes away with the last descriptor that holds it, so it leaves nothing.
        bool leavesTemporary;
    };
    const Case cases[] = {
        {"mid-write over an old file", true, true, "write", 2, false},
        {"mid-write of a new file", false, true, "write", 2, false},
        {"between the hidden link and the rename", true, true, "rename", 1, true},
        {"mid-write without unnamed files", true, false, "write", 2, true},
    };
    const std::string old = "the old movie, byte for byte";
    fs::path folder = host("/storage/emulated/0/Kalvex");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.oldFile)
            writeHost(folder / "a.swf", old);
        // A failed ASSERT in the helper ends only the helper. This wrapper ends the test as well,
        // since the checks below mean nothing if the save was not killed.
        ASSERT_NO_FATAL_FAILURE(killSaveBefore(fileSystem.file("/storage/emulated/0/Kalvex/a.swf"),
                                               c.stopBefore, c.occurrence, c.unnamedFiles));
        EXPECT_EQ(fs::exists(folder / "a.swf"), c.oldFile);
        if (c.oldFile) {
            EXPECT_EQ(readHost(folder / "a.swf"), old);
        }
        std::set<std::string> kept = c.oldFile ? std::set<std::string>{"a.swf"} : std::set<std::string>{};
        // Compared by count because the test does not know the temporary's name. Killed before the
        // rename, the folder holds a.swf and one more, 1 + 1 = 2.
        EXPECT_EQ(namesIn(folder).size(), kept.size() + (c.leavesTemporary ? 1 : 0));

        // Saves under another name on purpose: the clean-up has to cover the folder, not just
        // leftovers of the same target.
        ASSERT_TRUE(save(fileSystem.file("/storage/emulated/0/Kalvex/b.swf"), "next"));
        kept.insert("b.swf");
        EXPECT_EQ(namesIn(folder), kept);
    }
}

// A named temporary that a stream still writes is no leftover, also to a stream beside it.
TEST_F(FileSystemTest, StreamsOpenTogetherInOneFolderKeepEachOthersTemporaries) {
    // Forces both streams onto named temporaries, which are the ones another stream can see in the
    // folder. It is declared before the streams, so it outlives them.
    RecordingCalls noUnnamedFiles;
    noUnnamedFiles.failures["openUnnamed"] = EOPNOTSUPP;
    FileStream first, second;
    first.setCalls(noUnnamedFiles);
    second.setCalls(noUnnamedFiles);
    ASSERT_TRUE(first.open(fileSystem.file("/storage/emulated/0/Kalvex/a.swf"), FileMode::Write));
    ASSERT_TRUE(first.write(bytesOf("first")));
    // The critical moment: this open is a new save into the folder while the first stream's
    // temporary lies there half used. Removing it as a leftover would make the first close fail or
    // lose its data.
    ASSERT_TRUE(second.open(fileSystem.file("/storage/emulated/0/Kalvex/b.swf"), FileMode::Write));
    ASSERT_TRUE(second.write(bytesOf("second")));
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(second.close());
    fs::path folder = host("/storage/emulated/0/Kalvex");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.swf", "b.swf"}));
    EXPECT_EQ(readHost(folder / "a.swf"), "first");
    EXPECT_EQ(readHost(folder / "b.swf"), "second");
}

TEST_F(FileSystemTest, SymlinksOutOfTheDeviceAreRefused) {
    fs::path outside = temp / "outside";
    writeHost(outside / "secret.swf", "outside");
    fs::create_directories(host("/storage/emulated/0"));
    // This link leads out in the middle of a path and the next one at its last part, so both the
    // folders and the file itself have to be checked.
    fs::create_directory_symlink(outside, host("/storage/emulated/0/Kalvex"));
    fs::create_symlink(outside / "secret.swf", host("/storage/emulated/0/link.swf"));
    // A symlink that stays inside the device is an ordinary path.
    writeHost(host("/storage/sdcard0/Kalvex/inside.swf"), "inside");
    fs::create_directory_symlink(host("/storage/sdcard0/Kalvex"), host("/storage/emulated/0/Shared"));

    FileReference throughFolder = fileSystem.file("/storage/emulated/0/Kalvex/new.swf");
    FileReference linkedFile = fileSystem.file("/storage/emulated/0/link.swf");
    EXPECT_EQ(reasonOf(save(throughFolder, "escaped")), "escapes-device");
    EXPECT_EQ(reasonOf(save(linkedFile, "escaped")), "escapes-device");
    // Neither new.swf nor a temporary may have been created behind the link.
    EXPECT_EQ(namesIn(outside), std::set<std::string>{"secret.swf"});
    EXPECT_EQ(readHost(outside / "secret.swf"), "outside");

    FileStream reader;
    EXPECT_EQ(reasonOf(reader.open(fileSystem.file("/storage/emulated/0/Kalvex/secret.swf"), FileMode::Read)),
              "escapes-device");
    // The file behind the link is a regular one, yet the answer is no, because it lies outside the
    // device.
    EXPECT_FALSE(linkedFile.exists());

    FileReference shared = fileSystem.file("/storage/emulated/0/Shared/inside.swf");
    EXPECT_TRUE(shared.exists());
    // The save goes through the folder link and replaces the real file under sdcard0.
    EXPECT_TRUE(save(shared, "rewritten"));
    EXPECT_EQ(readHost(host("/storage/sdcard0/Kalvex/inside.swf")), "rewritten");
}

// A folder beside the device whose name starts with the device's own is still outside it.
TEST_F(FileSystemTest, SiblingFolderNamedLikeTheRootIsOutsideTheDevice) {
    // Comparing the two paths as plain text would find "device" at the start of "device-evil" and
    // accept it; the match has to end at a whole path component.
    fs::path sibling = temp / "device-evil";
    struct Case {
        const char* link;     // device path of the symlink into the sibling
        const char* target;   // where it points, inside the sibling
        const char* relative; // the file, relative to the user directory
    };
    const Case cases[] = {
        {"/storage/emulated/0/Kalvex", "", "Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf"},
        {"/storage/emulated", "storage", "Kalvex/Tulvaro/Aqsa/Aqsaa_001.swf"},
        {"/storage/emulated/0/Aqsaa_001.swf", "kept.swf", "Aqsaa_001.swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // remove_all deletes a symlink itself and not what it points to, so each row starts
        // without the link of the one before.
        fs::remove_all(temp / "device");
        fs::remove_all(sibling);
        writeHost(sibling / "kept.swf", "outside");
        // In the row that links /storage/emulated to storage, the user directory lands on this
        // existing folder. The path is then complete, and only the check against the device root
        // can refuse it.
        fs::create_directories(sibling / "storage" / "0");
        fs::create_directories(host(c.link).parent_path());
        fs::create_symlink(sibling / c.target, host(c.link));
        // The default user directory is /storage/emulated/0, so each relative path runs through
        // the link of its row.
        FileReference file = fileSystem.userDirectory().resolve(c.relative);

        EXPECT_EQ(reasonOf(save(file, "escaped")), "escapes-device");
        FileStream reader;
        EXPECT_EQ(reasonOf(reader.open(file, FileMode::Read)), "escapes-device");
        EXPECT_FALSE(file.exists());
        EXPECT_EQ(readHost(sibling / "kept.swf"), "outside");
        // Counts regular files at any depth; the one allowed is kept.swf.
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(sibling))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u) << "nothing may be written beside the device";
    }
}

} // namespace
