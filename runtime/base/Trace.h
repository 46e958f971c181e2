#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tulvaro {

// The platform's effects as they happen (idle mode, exit, sounds, permission requests, loads,
// HTTP, probes, writes), one line each. The host prints them with --trace; tests capture them.
class Trace {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Installs the sink that receives every line (without the "* " the host prints before it);
    // an empty sink turns tracing off.
    static void setSink(Sink sink);
    static bool enabled();
    static void emit(std::string_view line);

private:
    static Sink& sink();
};

} // namespace tulvaro
