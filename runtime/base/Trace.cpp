#include "runtime/base/Trace.h"

namespace tulvaro {

Trace::Sink& Trace::sink() {
    static Sink current;
    return current;
}

void Trace::setSink(Sink newSink) {
    sink() = std::move(newSink);
}

bool Trace::enabled() {
    return static_cast<bool>(sink());
}

void Trace::emit(std::string_view line) {
    // Copied first: a sink may replace itself while it runs.
    if (Sink current = sink())
        current(line);
}

} // namespace tulvaro
