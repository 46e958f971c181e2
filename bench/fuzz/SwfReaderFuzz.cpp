#include "runtime/movie/SwfReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<tulvaro::MovieDefinition> movie = tulvaro::parseSwf({data, size}, &error);
    // Callers rely on both: a movie has a frame to start on, and a refusal says why.
    if (movie ? movie->frameCount < 1 : error.empty())
        std::abort();
    return 0;
}
