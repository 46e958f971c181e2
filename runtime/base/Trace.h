#pragma once

#include <functional>
#include <string_view>

namespace tulvaro {

// The platform's effects as they happen (idle mode, exit, sounds, permission requests, loads,
// HTTP, probes, writes), one line each. The runtime owns one and hands it to its services; the
// host prints its lines with --trace, and tests capture them.
class Trace {
public:
    using Sink = std::function<void(std::string_view line)>;

    // The sink receives every line (without the "* " the host prints before it); an empty sink
    // turns tracing off.
    void setSink(Sink sink) { sink_ = std::move(sink); }
    bool enabled() const { return static_cast<bool>(sink_); }
    void emit(std::string_view line) const;

private:
    Sink sink_;
};

} // namespace tulvaro
