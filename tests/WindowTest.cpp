// The real window under a virtual X display: a person's click and key through X reach the app.

#include "runtime/screen/Letterbox.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tulvaro;
using namespace tulvaro::test;
using namespace std::chrono_literals;

namespace {

// Runs an X tool on the display and returns what it printed; the time limit keeps a tool that
// waits for a window from hanging the test.
std::string xtool(const std::string& display, const std::string& command) {
    return runShell("DISPLAY=" + display + " timeout 20 " + command + " 2>&1").out;
}

// A display number that no X server has: neither its lock file nor its socket in the abstract
// namespace, which programs in other folders' sandboxes on this machine may share.
int freeDisplay() {
    std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        int n = 100 + static_cast<int>(pick() % 800);
        if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        std::copy(name.begin(), name.end(), address.sun_path + 1);
        bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
        ::close(fd);
        if (free)
            return n;
    }
    return -1;
}

int shellValue(const std::string& text, const std::string& name) {
    auto at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size() + 1));
}

} // namespace

TEST(Window, APointerClickChangesSectionAndEscapeEndsTheApp) {
    // A display of its own; the server tells its number once it takes connections.
    int free = freeDisplay();
    ASSERT_GT(free, 0);
    ChildProcess xvfb({"Xvfb", std::string(":").append(std::to_string(free)), "-displayfd", "1", "-screen",
                       "0", "1280x1024x24", "-nolisten", "tcp"});
    auto number = xvfb.readLine(20s);
    ASSERT_TRUE(number && !number->empty()) << xvfb.output();
    std::string display = std::string(":").append(*number);

    TempDir dir;
    ChildProcess app({TULVARO_HOST_BINARY, "--window", "--trace", "--device", (dir / "device").string()},
                     // The display's own libraries, which SDL loads and unloads, keep some memory
                     // to the end; in a sanitizer build that is no leak of the app's.
                     {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "LSAN_OPTIONS=detect_leaks=0"});
    app.write("frames 400\nbounds Persons\n");
    Rect persons;
    bool found = false;
    while (auto line = app.readLine(30s)) {
        std::istringstream words(*line);
        if (words >> persons.x >> persons.y >> persons.width >> persons.height) {
            found = true;
            break;
        }
    }
    ASSERT_TRUE(found) << app.output();

    std::string window = xtool(display, "xdotool search --sync --name '^Tulvaro$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    auto geometry = xtool(display, "xdotool getwindowgeometry --shell " + window);
    auto box = Letterbox::fit(shellValue(geometry, "WIDTH"), shellValue(geometry, "HEIGHT"), 480, 800);
    int x = box.view.x + static_cast<int>((persons.x + persons.width / 2) * box.scale);
    int y = box.view.y + static_cast<int>((persons.y + persons.height / 2) * box.scale);
    xtool(display, "xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
                       std::to_string(y) + " click 1");

    app.write("frames 300\nshow\n");
    EXPECT_TRUE(app.readUntil("Persons SectionButton frame=2/2 stopped", 30s)) << app.output();

    xtool(display, "xdotool windowfocus --sync " + window + " key Escape");
    EXPECT_EQ(app.wait(30s), 0) << app.output();
    EXPECT_NE(app.output().find("* exit"), std::string::npos) << app.output();
}
