#pragma once

#include "page/Quality.h"

#include <string>
#include <string_view>

namespace tulvaro {

// Where one content movie is fetched from, saved to and looked for.
struct MoviePaths {
    std::string downloadHigh;
    std::string downloadLow;
    // Relative to the user directory; the same for both qualities.
    std::string saveRelative;
    std::string firstLookup;
    std::string secondLookup;

    const std::string& download(Quality quality) const {
        return quality == Quality::High ? downloadHigh : downloadLow;
    }
};

MoviePaths moviePaths(std::string_view contentBaseAddress, std::string_view folder,
                      std::string_view fileName);

} // namespace tulvaro
