#include "runtime/base/Trace.h"

namespace tulvaro {

void Trace::emit(std::string_view line) const {
    // Copied first: a sink may replace itself while it runs.
    if (Sink current = sink_)
        current(line);
}

} // namespace tulvaro
