#include "host/HostOptions.h"

#include <charconv>

namespace tulvaro::host {

namespace {

bool parsePositive(const std::string& text, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        return false;
    out = value;
    return true;
}

} // namespace

std::string hostUsage() {
    return "usage: tulvaro [--script FILE] [--trace] [--device DIR] [--user-dir PATH] [--package DIR]\n"
           "               [--fps N] [--deny-permission] [--http-idle-timeout SECONDS]\n"
           "               [--content-base URL] [--probe URL] [--digests FILE] [--loop-stats]\n";
}

ParsedOptions parseHostOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    HostOptions& o = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) {
                parsed.error = arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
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
        bool ok = true;
        if (arg == "--script")
            ok = value(o.scriptPath);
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
    if (o.userDirectory && (o.userDirectory->empty() || o.userDirectory->front() != '/'))
        parsed.error = "--user-dir needs an absolute device path";
    return parsed;
}

} // namespace tulvaro::host
