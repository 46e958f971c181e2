#include "runtime/movie/SwfReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tulvaro::Result<tulvaro::MovieDefinition> movie = tulvaro::parseSwf({data, size});
    // Callers rely on both: a movie has a frame to start on, and a refusal says why.
    if (movie ? movie->frameCount < 1 : movie.error().message().empty())
        std::abort();
    return 0;
}
