#pragma once

#include "runtime/base/Trace.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tulvaro::test {

// The lines a trace emits while this lives, in order; the trace is silent again afterwards.
class TraceCapture : public std::vector<std::string> {
public:
    explicit TraceCapture(Trace& trace) : trace_(trace) {
        trace_.setSink([this](std::string_view line) { emplace_back(line); });
    }
    ~TraceCapture() { trace_.setSink({}); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines so far joined by " | ", which are then forgotten.
    std::string take() {
        std::string joined;
        for (const auto& line : *this)
            joined += (joined.empty() ? "" : " | ") + line;
        clear();
        return joined;
    }
    // How many lines so far start with prefix.
    std::size_t count(std::string_view prefix) const {
        std::size_t n = 0;
        for (const auto& line : *this)
            n += line.starts_with(prefix) ? 1 : 0;
        return n;
    }

private:
    Trace& trace_;
};

} // namespace tulvaro::test
