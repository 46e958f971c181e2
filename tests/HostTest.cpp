/*
 * Exercises the host program at three depths. Option parsing is called directly; the object
 * listing and the path lookup run on display trees built by hand; and whole scripts run either
 * inside the test through AppHarness or as the built binary through a shell. The script tests read
 * exit status, standard output and standard error together, because a script error has to end the
 * run with a message that names its line while earlier output stays.
 */
#include "host/DisplayPrinter.h"
#include "host/HostOptions.h"
#include "host/HostProgram.h"
#include "host/ObjectPath.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/platform/Runtime.h"
#include "tests/support/AppHarness.h"
#include "tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tulvaro;
using namespace tulvaro::host;

TEST(HostOptions, ParsesEverySettingAndRejectsBadOnes) {
    auto good =
        parseHostOptions({"--script", "s.txt", "--trace", "--device", "/tmp/d", "--user-dir", "/storage/x",
                          "--fps", "60", "--deny-permission", "--content-base", "http://h", "--probe",
                          "http://p", "--digests", "m.sha256", "--http-idle-timeout", "5", "--loop-stats"});
    // An empty error stands for success. This is an ASSERT because the lines below dereference
    // optional settings that a failed parse might not have filled.
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(*good.options.scriptPath, "s.txt");
    EXPECT_TRUE(good.options.trace);
    EXPECT_EQ(good.options.framesPerSecond, 60);
    EXPECT_TRUE(good.options.denyPermission);
    EXPECT_EQ(good.options.httpIdleTimeoutSeconds, 5);
    EXPECT_EQ(*good.options.userDirectory, "/storage/x");
    EXPECT_TRUE(good.options.loopStats);

    // Besides a missing value, bad numbers, an unknown flag and a relative directory, the last two
    // rows hold flags that are accepted by themselves but not together.
    const std::vector<std::vector<std::string>> bad{{"--script"},
                                                    {"--fps", "0"},
                                                    {"--fps", "ten"},
                                                    {"--bogus"},
                                                    {"--user-dir", "relative/dir"},
                                                    {"--window", "--script", "s.txt"},
                                                    {"--window", "--terminal"}};
    for (const auto& args : bad) {
        SCOPED_TRACE(args.front());
        EXPECT_NE(parseHostOptions(args).error, "");
    }
}

class HostListing : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so each starts with a stage of its own.
    Runtime runtime;
};

TEST_F(HostListing, ShowsEveryObjectInStackingOrderWithItsState) {
    auto page = DisplayObject::make<MovieClip>("Page", 3);
    page->setName("p");
    auto h1 = DisplayObject::make<MovieClip>("QualityButton", 3);
    h1->setName("h1");
    // Changes both the frame and the state in the listing: 3/3 stopped, against 1/3 playing for
    // the page, which nobody touched.
    h1->gotoAndStop(3);
    auto owner = std::make_shared<int>(0);
    h1->taps().add(owner, "clickM", [](const TapEvent&) {});
    h1->taps().add(owner, "other", [](const TapEvent&) {});
    auto text = DisplayObject::make<TextField>("PercentText", "say \"hi\"");
    text->setName("status1");
    text->setVisible(false);
    // Left without a name, so the listing shows a dash in its place.
    auto area = DisplayObject::make<SimpleButton>();
    area->swipes().add(owner, "swipe", [](const SwipeEvent&) {});
    page->addChild(h1);
    page->addChild(text);
    page->addChild(area);
    runtime.stage().addChild(page);

    // Each level is indented by two more spaces, and children appear in the order they were added.
    // Extra words show up only where they apply, such as hidden or taps=, and quotes inside a text
    // are escaped with a backslash.
    EXPECT_EQ(printDisplayTree(runtime.stage()), "stage Stage\n"
                                                 "  p Page frame=1/3 playing\n"
                                                 "    h1 QualityButton frame=3/3 stopped taps=clickM,other\n"
                                                 "    status1 PercentText hidden text=\"say \\\"hi\\\"\"\n"
                                                 "    - SimpleButton swipes=swipe\n");
}

TEST_F(HostListing, PathsWorkAsDescendantSelectors) {
    auto makeNamed = [](const char* className, const char* name) {
        auto clip = DisplayObject::make<MovieClip>(className, 1);
        clip->setName(name);
        return clip;
    };
    auto pager = makeNamed("Pager", "pager1");
    auto strip = makeNamed("PageStrip", "bb");
    // The empty name means that a path can reach this object only by its class.
    auto page = makeNamed("Symbol10_28", "");
    auto back = makeNamed("BackButton", "bb");
    page->addChild(back);
    strip->addChild(page);
    pager->addChild(strip);
    runtime.stage().addChild(pager);

    struct Case {
        const char* path;
        DisplayObject* want;
    };
    // Each part of a path matches a name or a class, and levels in between may be left out:
    // pager1/Symbol10_28/bb skips the strip. Symbol10_28/bb is unique although two objects are
    // called bb, because the strip lies above the page and not below it.
    const Case cases[] = {
        {"Symbol10_28/bb", back.get()}, {"pager1/Symbol10_28/bb", back.get()},
        {"PageStrip", strip.get()},     {"pager1/BackButton", back.get()},
        {"Symbol10_28", page.get()},    {"stage/pager1", pager.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(findByPath(runtime.stage(), c.path).object, c.want);
    }
    // The strip and the button share this name, so no object is chosen. The error spells out the
    // button's full path, with the class standing in for the page's empty name.
    auto ambiguous = findByPath(runtime.stage(), "bb");
    EXPECT_EQ(ambiguous.object, nullptr);
    EXPECT_NE(ambiguous.error.find("stage/pager1/bb/Symbol10_28/bb"), std::string::npos) << ambiguous.error;
    EXPECT_NE(findByPath(runtime.stage(), "nothing").error.find("no object matches"), std::string::npos);
    // Both parts exist, but the pager is not below the button, so the order decides.
    EXPECT_EQ(findByPath(runtime.stage(), "BackButton/pager1").object, nullptr);
}

// The loop's figure is for the download bench: said on standard error at the end, and only when
// asked for, so that the listing and the trace stay as they are.
TEST(HostScript, LoopStatsAreSaidAtTheEndOnlyWhenAskedFor) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        test::AppHarness app;
        auto run = asked ? app.run("echo done\n", {"--loop-stats"}) : app.run("echo done\n");
        EXPECT_EQ(run.status, 0);
        // Compares from the first "done" to the end. Whatever was printed earlier is ignored, but
        // nothing may follow on standard output, the loop figures included.
        EXPECT_EQ(run.out.substr(run.out.find("done")), "done\n");
        if (asked) {
            // Only the fixed start and end of the line are compared, as the figures between them
            // change from run to run.
            EXPECT_TRUE(run.err.starts_with("tulvaro: longest loop turn with a request under way "))
                << run.err;
            EXPECT_TRUE(run.err.ends_with(" turns\n")) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST(HostScript, CommentsEchoAndErrorsNamingTheLine) {
    struct Case {
        const char* script;
        int status;
        const char* out;
        const char* err;
    };
    // A # opens a comment at the start of a line or after a space, so a#b is echoed whole. Comment
    // and blank lines count towards the line number. A script stops at its first error with status
    // 1, and the output of the lines before it is kept.
    const Case cases[] = {
        {"# a comment\necho hello # and a comment\n\necho a#b\n", 0, "hello\na#b\n", ""},
        {"echo one\nbogus\necho never\n", 1, "one\n", ":2: unknown command 'bogus'"},
        {"frames x\n", 1, "", ":1: frames needs a whole number"},
        {"tap nothing-here\n", 1, "", ":1: tap: no object matches 'nothing-here'"},
        {"swipe sideways\n", 1, "", ":1: swipe needs up, down, left or right"},
        {"key escape\n", 1, "", ":1: key needs 'back' or a key code"},
        // 2^32 plus the back key's code: it must not wrap round to the back key and exit.
        {"echo one\nkey 4311744534\n", 1, "one\n", ":2: key needs 'back' or a key code"},
        {"show extra\n", 1, "", ":1: show takes no argument"},
        {"click 10\n", 1, "", ":1: click needs a stage point X Y, not '10'"},
        {"drag 1 2 3 x\n", 1, "", ":1: drag needs two stage points"},
        {"bounds nothing-here\n", 1, "", ":1: bounds: no object matches 'nothing-here'"},
        {"screenshot /nonexistent-folder/s.png\n", 1, "", ":1: screenshot: /nonexistent-folder/s.png: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A new host for each row, since a failed script ends its run.
        test::AppHarness app;
        auto run = app.run(c.script);
        EXPECT_EQ(run.status, c.status);
        // Searching for an empty string succeeds at once, so a row with "" makes no demand on that
        // stream.
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

TEST(HostScript, BackKeyEndsTheHostWithStatusZeroAndNothingAfterItRuns) {
    test::AppHarness app;
    // Key 42 is an ordinary code and must not end the host, as the echo after it shows; the back
    // key then does, and with status 0 rather than an error.
    auto run = app.run("frames 1\nkey 42\necho still here\nkey back\necho never\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("still here"), std::string::npos);
    EXPECT_NE(run.out.find("* exit"), std::string::npos);
    EXPECT_EQ(run.out.find("never"), std::string::npos);
}

// The build's own parser, with the file name in front: what the build refuses, --digests refuses.
TEST(HostScript, ADigestManifestTheAppCannotUseEndsTheHostNamingItsLine) {
    test::TempDir dir;
    const std::string manifest = (dir / "m.sha256").string();
    // Two blank lines with Windows line ends come first. They are passed over but counted, so the
    // bad line is number 3.
    std::ofstream(manifest) << "\r\n\r\nnot a digest\r\n";
    test::AppHarness app;
    auto run = app.run("echo never\n", {"--digests", manifest});
    EXPECT_NE(run.status, 0);
    // The manifest is checked before the script starts, so not even its first command runs.
    EXPECT_EQ(run.out.find("never"), std::string::npos);
    EXPECT_NE(run.err.find(manifest + ":3: expected 64 hex digits at the start"), std::string::npos)
        << run.err;
}

TEST(HostBinary, RunsAScriptAsAProgramAndReportsErrorsOnStandardError) {
    test::TempDir dir;
    auto script = dir / "s.txt";
    std::ofstream(script) << "echo hi\nnope\n";
    // Standard error goes to a file of its own, so the error message and the echoed text can be
    // checked apart.
    std::string command = std::string(TULVARO_HOST_BINARY) + " --device " + (dir / "dev").string() +
                          " --script " + script.string() + " 2>" + (dir / "err").string();
    test::ShellResult run = test::runShell(command);
    EXPECT_EQ(run.out, "hi\n");
    EXPECT_EQ(run.status, 1);
    std::ifstream errFile(dir / "err");
    std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("s.txt:2: unknown command 'nope'"), std::string::npos) << err;
}

TEST(HostBinary, InteractiveModeRunsTheClockAndPrintsTheScreenAfterEachCommand) {
    test::TempDir dir;
    // The clock runs in real time: the launcher plays through its frames while the commands wait.
    std::string command = "(printf 'frames 120\\necho marker\\n'; sleep 1) | " +
                          std::string(TULVARO_HOST_BINARY) + " --device " + (dir / "dev").string() +
                          " --fps 400";
    // The sleep keeps the input open after the last command. At 400 frames a second, 120 frames
    // take 0.3 seconds, well within it.
    test::ShellResult run = test::runShell(command);
    const std::string& out = run.out;
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(out.find("> "), std::string::npos);
    auto marker = out.find("marker");
    // The search below starts from this position, so a screen printed before the command cannot
    // satisfy it.
    ASSERT_NE(marker, std::string::npos) << out;
    // After 120 frames the launcher stands on its last frame, holding the menu's loader.
    EXPECT_NE(out.find("- Start frame=95/95 stopped", marker), std::string::npos) << out;
}

TEST(HostBinary, TheTerminalModeListsItsCommandsAndQuitEndsIt) {
    test::TempDir dir;
    // Without quit the host would run the echo before the end of its input.
    auto [status, out] =
        test::runShell("printf 'help\\nquit\\necho never\\n' | " + std::string(TULVARO_HOST_BINARY) +
                       " --terminal --device " + (dir / "dev").string());
    EXPECT_EQ(status, 0);
    // Each entry ends in a space, so it matches a complete usage followed by more text and not the
    // beginning of a longer word.
    for (const char* line : {"click X Y ", "drag X1 Y1 X2 Y2 ", "bounds PATH ", "screenshot FILE ", "quit "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("never"), std::string::npos);
}
