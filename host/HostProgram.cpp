/*
 * Runs the app from a script or interactively. start builds the runtime, starts the app and
 * delivers its activation; the rest relies on runtime_ and screen_ being set by then. Command
 * lines are split by splitCommand and mostly carried out by execute. A script finishes each line
 * before the next, running frames without pacing, whereas the interactive loop ticks in real time
 * and keeps a command's frames or wait as its own state, so the screen goes on meanwhile. Both end
 * once the application has asked to exit.
 */
#include "host/HostProgram.h"

#include "host/DisplayPrinter.h"
#include "host/HostSetup.h"
#include "host/ObjectPath.h"
#include "host/ParseNumber.h"
#include "host/ScreenCommands.h"
#include "runtime/loop/Notifier.h"
#include "runtime/platform/Application.h"
#include "runtime/platform/Runtime.h"
#include "runtime/screen/StageWindow.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace tulvaro::host {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Shared by the script's wait and the interactive one; both messages spell out the 30 s, so they
// have to change with it.
constexpr auto waitLimit = 30s;

// The carriage return is in the set so that lines ending in CR LF read the same as plain ones.
// Once a first character is found, the search for the last one cannot fail.
std::string trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// A "#" at the start of a line or after white space starts a comment.
std::string withoutComment(const std::string& line) {
    // `tap a#b` is kept whole, while `tap a #b` is cut before the "#"; splitCommand trims the
    // space left behind.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// Unlike parsePositive this lets 0 through, for `frames 0` and key code 0. out keeps its value on
// refusal.
bool parseCount(const std::string& text, long& out) {
    std::optional<long> count = parseNumber<long>(text);
    if (!count || *count < 0)
        return false;
    out = *count;
    return true;
}

// A command line split into its first word and the rest, comments and outer white space gone.
struct CommandLine {
    std::string command;
    std::string rest;
};

// The line is trimmed before it is split, so the command stands at its very start and cutting off
// its length leaves just the rest. `  echo a  b # note` gives "echo" and "a  b", inner spaces
// kept. A blank or comment-only line gives two empty strings.
CommandLine splitCommand(const std::string& rawLine) {
    std::string line = trimmed(withoutComment(rawLine));
    std::istringstream words(line);
    CommandLine parsed;
    words >> parsed.command;
    parsed.rest = trimmed(line.substr(parsed.command.size()));
    return parsed;
}

// `frames N` and `wait`, the commands that run the clock; both modes read them here, and run
// them on their own clock.
struct ClockCommand {
    long frames = 0; // for `frames`
    bool wait = false;
    std::string error;
};

// No value means the line is some other command. A value with an error means it is one of these
// two with a bad argument, so callers have to test the error before they use frames or wait.
std::optional<ClockCommand> clockCommand(const CommandLine& line) {
    ClockCommand clock;
    if (line.command == "frames") {
        if (!parseCount(line.rest, clock.frames))
            clock.error = "frames needs a whole number, not '" + line.rest + "'";
        return clock;
    }
    if (line.command == "wait") {
        clock.wait = true;
        if (!line.rest.empty())
            clock.error = "wait takes no argument";
        return clock;
    }
    return std::nullopt;
}

} // namespace

HostProgram::HostProgram(HostOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

HostProgram::~HostProgram() = default;

// Needs the runtime, so it may be called only after start has made it.
bool HostProgram::exited() const {
    return runtime_->application().exitRequested();
}

// Handles what is ready now without waiting for more.
void HostProgram::deliver() {
    runtime_->pump(Clock::duration::zero());
}

bool HostProgram::start() {
    auto runtime = makeRuntime(options_);
    if (!runtime) {
        err_ << "tulvaro: " << runtime.error().message() << '\n';
        return false;
    }
    runtime_ = runtime.release_value();
    // Set before startApp, so that lines traced during start-up are printed too.
    if (options_.trace)
        runtime_->trace().setSink([this](std::string_view line) { out_ << "* " << line << '\n'; });
    if (auto started = startApp(*runtime_); !started) {
        err_ << "tulvaro: " << started.error().message() << '\n';
        return false;
    }
    screen_ = std::make_unique<ScreenCommands>(*runtime_);
    // The device activates the app once it is on screen.
    runtime_->loop().post([runtime = runtime_.get()] { runtime->application().dispatchActivate(); });
    deliver();
    return true;
}

int HostProgram::run() {
    if (!start())
        return 1;
    // Installed after start, which leaves the turns of start-up out of the figures.
    if (options_.loopStats)
        watchLoopTurns();
    int status = options_.scriptPath ? runScript() : runInteractive();
    // Goes to the error stream, so a script's output is the same with and without the option.
    if (options_.loopStats)
        err_ << "tulvaro: longest loop turn with a request under way "
             << std::chrono::duration<double, std::milli>(longestTurn_).count() << " ms of " << busyTurns_
             << " turns\n";
    return status;
}

void HostProgram::watchLoopTurns() {
    // Measured where the work is, in the loop, and only while the network is busy: start-up and
    // list entries are not what a download holds the screen for.
    runtime_->loop().setTurnObserver([this, busyBefore = false](Clock::duration turn) mutable {
        // The count is taken at the end of a turn. The turn that starts the first request counts
        // through busyNow; the one that ends the last request finds 0 active and counts through
        // busyBefore.
        bool busyNow = runtime_->http().activeCount() > 0;
        if (busyBefore || busyNow) {
            longestTurn_ = std::max(longestTurn_, turn);
            ++busyTurns_;
        }
        busyBefore = busyNow;
    });
}

HostProgram::CommandResult HostProgram::runFrames(long count) {
    // Delivery comes before each tick, so a frame sees what has arrived by then. It can also make
    // the app ask to exit, hence the second test before the tick; the delivery after the loop
    // handles what the last tick left.
    for (long i = 0; i < count && !exited(); ++i) {
        deliver();
        if (exited())
            break;
        runtime_->tick();
    }
    if (!exited())
        deliver();
    return {};
}

HostProgram::CommandResult HostProgram::waitUntilIdle() {
    auto deadline = Clock::now() + waitLimit;
    // Posted work goes first, as it may start a load that busy has to see; otherwise the wait
    // could end before it began.
    deliver();
    while (runtime_->busy() && !exited()) {
        if (Clock::now() > deadline)
            return {false, "wait: still busy after 30 s (a load, probe or download did not end)"};
        runtime_->tick();
        // The network needs wall time; frames do not.
        runtime_->pump(2ms);
    }
    return {};
}

// Carries out one line and reports failure in the result instead of printing it, since a script
// stops at an error and the interactive loop goes on. A blank line succeeds and does nothing.
HostProgram::CommandResult HostProgram::execute(const std::string& rawLine) {
    auto [command, rest] = splitCommand(rawLine);
    if (command.empty())
        return {};
    Stage& stage = runtime_->stage();

    // Runs the frames or the wait to the end before returning. runInteractive keeps valid ones
    // from getting here, apart from `frames 0`, which only delivers.
    if (auto clock = clockCommand({command, rest})) {
        if (!clock->error.empty())
            return {false, clock->error};
        return clock->wait ? waitUntilIdle() : runFrames(clock->frames);
    }
    if (command == "tap") {
        // Without a path the stage itself is tapped.
        DisplayObject* target = &stage;
        if (!rest.empty()) {
            auto match = findByPath(stage, rest);
            if (!match.object)
                return {false, "tap: " + match.error};
            target = match.object;
        }
        stage.tap(target);
        return {};
    }
    if (command == "swipe") {
        // Only the sign matters here: y grows downwards on the stage, so up is -1 and down is 1.
        SwipeEvent event;
        if (rest == "up")
            event.offsetY = -1;
        else if (rest == "down")
            event.offsetY = 1;
        else if (rest == "left")
            event.offsetX = -1;
        else if (rest == "right")
            event.offsetX = 1;
        else
            return {false, "swipe needs up, down, left or right, not '" + rest + "'"};
        stage.swipe(stage.swipeReceiverAtTop(), event);
        return {};
    }
    if (command == "key") {
        long code = 0;
        if (rest == "back")
            code = Keyboard::Back;
        // A code past the int range would wrap round to some other key, the back key among them.
        else if (!parseCount(rest, code) || code > std::numeric_limits<int>::max())
            return {false, "key needs 'back' or a key code from 0 to " +
                               std::to_string(std::numeric_limits<int>::max()) + ", not '" + rest + "'"};
        runtime_->application().dispatchKeyDown(static_cast<int>(code));
        return {};
    }
    if (command == "activate" || command == "deactivate") {
        if (!rest.empty())
            return {false, command + " takes no argument"};
        if (command == "activate")
            runtime_->application().dispatchActivate();
        else
            runtime_->application().dispatchDeactivate();
        return {};
    }
    if (command == "echo") {
        out_ << rest << '\n';
        return {};
    }
    if (command == "show") {
        if (!rest.empty())
            return {false, "show takes no argument"};
        out_ << printDisplayTree(stage);
        return {};
    }
    if (ScreenCommands::handles(command)) {
        // An empty string from run means success.
        auto error = screen_->run(command, rest, out_);
        return {error.empty(), error};
    }
    return {false, "unknown command '" + command + "'"};
}

int HostProgram::runScript() {
    std::ifstream script(*options_.scriptPath);
    if (!script) {
        err_ << "tulvaro: cannot read script " << *options_.scriptPath << '\n';
        return 1;
    }
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        // Counts blank and comment lines too, so the number in an error message is the line's
        // place in the script file.
        ++number;
        auto result = execute(line);
        // Flushed before an error is written, so the output of earlier commands comes out ahead of
        // it.
        out_.flush();
        if (!result.ok) {
            err_ << *options_.scriptPath << ":" << number << ": " << result.error << '\n';
            return 1;
        }
        // An exit asked for by the app ends the script with success, and the lines after it are
        // not run.
        if (exited())
            return 0;
    }
    return 0;
}

int HostProgram::runInteractive() {
    // In a window the screen is the window; in the terminal it is printed after each command.
    std::unique_ptr<StageWindow> window;
    if (options_.window) {
        Result<StageCanvas*> canvas = screen_->canvas();
        // A failed canvas passes its error on as the result of opening, so the one test below
        // reports both failures.
        auto opened = canvas ? StageWindow::open(*runtime_, **canvas, "Tulvaro") : canvas.error();
        if (!opened) {
            err_ << "tulvaro: " << opened.error().message() << '\n';
            return 1;
        }
        window = opened.release_value();
        out_ << "tulvaro: the app is in its window; commands work here too (help lists them)\n";
    }
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(1s) / options_.framesPerSecond;
    std::string partial;
    std::optional<Notifier> input;
    // Held in an optional so that the callback can drop the notifier when the input ends: a
    // descriptor at its end stays readable and would keep waking the loop.
    input.emplace(runtime_->loop(), STDIN_FILENO, true, false, [&](bool, bool) {
        char buffer[4096];
        ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            // Zero is the end of the input. EINTR and EAGAIN are passing conditions, and the next
            // wake-up reads again; other errors close the input like an end.
            if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputClosed_ = true;
                input.reset();
            }
            return;
        }
        partial.append(buffer, static_cast<std::size_t>(got));
        // A read can hold several lines or part of one: "show\nfra" queues "show" and leaves "fra"
        // in partial until the rest arrives.
        for (auto newline = partial.find('\n'); newline != std::string::npos; newline = partial.find('\n')) {
            pendingInput_.push_back(partial.substr(0, newline));
            partial.erase(0, newline + 1);
        }
    });
    // With a window open the listing is left out and only the flush remains.
    auto prompt = [&] {
        if (!window)
            out_ << printDisplayTree(runtime_->stage()) << "> ";
        out_ << std::flush;
    };
    prompt();

    auto nextTick = Clock::now() + framePeriod;
    // A command's frames and waits run on the same real-time clock as the idle screen.
    long framesToRun = 0;
    bool waiting = false;
    auto waitDeadline = Clock::now();
    bool quit = false;
    while (!exited() && !quit) {
        auto now = Clock::now();
        // Waiting in pump no longer than until the next tick serves network, input and window
        // between frames without delaying the clock.
        if (now < nextTick) {
            runtime_->pump(nextTick - now);
        } else {
            runtime_->tick();
            // At 200 frames a second the period is 5 ms. A tick due at 100 ms and run at 102 puts
            // the next at 105, which keeps the rhythm; one run at 150 would also give 105, already
            // past, so the next is set to 155.
            nextTick += framePeriod;
            if (nextTick < now)
                nextTick = now + framePeriod; // fell behind: do not race to catch up
            if (framesToRun > 0 && --framesToRun == 0)
                prompt();
        }
        if (exited())
            break;
        // The loop ticks and pumps as usual during a wait; this only looks whether it is over.
        // Running out of time prints an error, but the program goes on to the next command.
        if (waiting && (!runtime_->busy() || Clock::now() > waitDeadline)) {
            if (runtime_->busy())
                out_ << "error: wait: still busy after 30 s\n";
            waiting = false;
            prompt();
        }
        // What the window's input made the app trace shows at once.
        if (window)
            out_.flush();
        // Lines typed meanwhile are still read into pendingInput_, but stay there until the frames
        // or the wait are done, which keeps commands in order.
        if (framesToRun > 0 || waiting)
            continue;
        // One command is taken per round, so the clock is looked at between commands. In the
        // terminal, an ended input stops the loop only when this queue is empty, so piped commands
        // are all reached unless the app exits or `quit` comes first.
        if (!pendingInput_.empty()) {
            std::string line = pendingInput_.front();
            pendingInput_.pop_front();
            CommandLine parsed = splitCommand(line);
            auto clock = clockCommand(parsed);
            // Valid clock commands only set state here and print no prompt; that follows when the
            // loop has finished them. Those with an error fall through to execute, which reports
            // it.
            if (clock && clock->error.empty() && clock->wait) {
                waiting = true;
                waitDeadline = Clock::now() + waitLimit;
            } else if (clock && clock->error.empty() && clock->frames > 0) {
                framesToRun = clock->frames;
            } else if (parsed.command == "quit" && parsed.rest.empty()) {
                quit = true;
            } else if (parsed.command == "help" && parsed.rest.empty()) {
                out_ << hostCommands();
                prompt();
            } else {
                auto result = execute(line);
                if (!result.ok)
                    out_ << "error: " << result.error << '\n';
                // A `show` has just printed the screen.
                if (result.ok && parsed.command == "show")
                    out_ << (window ? "" : "> ") << std::flush;
                else if (!exited())
                    prompt();
            }
        } else if (inputClosed_ && !window) {
            // The window stays open when the input ends; it is closed in the window.
            break;
        }
    }
    out_ << '\n';
    return 0;
}

// Returns the exit status: 2 for a bad command line, 1 when the start, the script or the window
// fails, otherwise 0. The error is tested before help, so `--help --fps 0` is refused instead of
// printing the usage as an answer.
int runHost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto parsed = parseHostOptions(args);
    if (!parsed.error.empty()) {
        err << "tulvaro: " << parsed.error << '\n' << hostUsage();
        return 2;
    }
    if (parsed.options.help) {
        out << hostUsage();
        return 0;
    }
    HostProgram program(parsed.options, out, err);
    return program.run();
}

} // namespace tulvaro::host
