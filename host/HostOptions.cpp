/*
 * Reads the host's command line into HostOptions in one pass and holds the two help texts. Parsing
 * stops at the first bad argument with the error set; rules between options are tested once the
 * whole line has been read. A caller has to look at the error before using the options, which may
 * be half filled by then.
 */
#include "host/HostOptions.h"

#include "host/ParseNumber.h"

namespace tulvaro::host {

namespace {

// Leaves out untouched on refusal. Zero is refused as well: runInteractive divides one second by
// the frame rate.
bool parsePositive(const std::string& text, int& out) {
    std::optional<int> value = parseNumber<int>(text);
    if (!value || *value <= 0)
        return false;
    out = *value;
    return true;
}

} // namespace

std::string hostUsage() {
    return "usage: tulvaro [--window | --terminal | --script FILE] [--trace] [--device DIR]\n"
           "               [--user-dir PATH] [--package DIR] [--fps N] [--deny-permission]\n"
           "               [--http-idle-timeout SECONDS] [--loop-stats]\n"
           "               [--content-base URL] [--probe URL] [--digests FILE]\n";
}

// help and quit are picked out by runInteractive before a line reaches execute, which has no
// branch of its own for them.
std::string hostCommands() {
    return "frames N                 run N frames of the clock\n"
           "wait                     run frames until no load, probe or download is under way\n"
           "tap [PATH]               tap the object PATH names (empty stage without one)\n"
           "swipe up|down|left|right swipe on the topmost object that takes swipes\n"
           "key back|N               press the hardware back key, or key code N\n"
           "activate, deactivate     bring the app to the front, or send it to the back\n"
           "click X Y                press and release at stage point X Y\n"
           "drag X1 Y1 X2 Y2         press at X1 Y1, move to X2 Y2 and release\n"
           "bounds PATH              print the object's rectangle in stage pixels: X Y W H\n"
           "screenshot FILE          write the screen to FILE as a PNG picture\n"
           "echo TEXT                print TEXT\n"
           "show                     print the display tree\n"
           "help                     print this list\n"
           "quit                     end the host\n";
}

ParsedOptions parseHostOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    HostOptions& o = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The reference stays on the option's own name while value moves i on, so the messages
        // below still name the option.
        const std::string& arg = args[i];
        // Steps i past the value, so the loop does not read it as an option. The value is taken as
        // it stands: `--script --trace` names a script called "--trace".
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) {
                parsed.error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        // `--fps` as the last argument fails in value, `--fps 0` in parsePositive; each way leaves
        // its own message.
        auto number = [&](int& into) {
            std::optional<std::string> text;
            if (!value(text))
                return false;
            if (!parsePositive(*text, into)) {
                parsed.error = arg + " needs a whole number above 0, not '" + *text + "'";
                return false;
            }
            return true;
        };
        // Plain flags leave this true. value and number have set the error themselves when they
        // return false.
        bool ok = true;
        if (arg == "--script")
            ok = value(o.scriptPath);
        else if (arg == "--window")
            o.window = true;
        else if (arg == "--terminal")
            o.terminal = true;
        else if (arg == "--trace")
            o.trace = true;
        else if (arg == "--device")
            ok = value(o.deviceRoot);
        else if (arg == "--user-dir")
            ok = value(o.userDirectory);
        else if (arg == "--package")
            ok = value(o.packageDir);
        else if (arg == "--fps")
            ok = number(o.framesPerSecond);
        else if (arg == "--deny-permission")
            o.denyPermission = true;
        else if (arg == "--http-idle-timeout")
            ok = number(o.httpIdleTimeoutSeconds.emplace());
        else if (arg == "--content-base")
            ok = value(o.contentBase);
        else if (arg == "--probe")
            ok = value(o.probe);
        else if (arg == "--digests")
            ok = value(o.digestsFile);
        else if (arg == "--loop-stats")
            o.loopStats = true;
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else {
            parsed.error = "unknown option '" + arg + "'";
            ok = false;
        }
        if (!ok)
            return parsed;
    }
    // Counts the modes given: --window with --script makes 2 and is refused. None at all makes 0
    // and is allowed; HostProgram::run then goes interactive, printing to the terminal.
    if (int(o.window) + int(o.terminal) + int(o.scriptPath.has_value()) > 1)
        parsed.error = "--window, --terminal and --script are three modes: give one";
    else if (o.userDirectory && (o.userDirectory->empty() || o.userDirectory->front() != '/'))
        parsed.error = "--user-dir needs an absolute device path";
    return parsed;
}

} // namespace tulvaro::host
