#pragma once

#include "page/Quality.h"

#include <string>
#include <string_view>

namespace tulvaro {

// "Aqsa/Aqsaa_001.swf": a movie's path below the Tulvaro folder of storage, and the key it is
// known by in the digest manifest.
std::string movieInFolder(std::string_view folder, std::string_view fileName);
// "High/Aqsa/Aqsaa_001.swf": a movie file's path below the content server's Tulvaro folder, the
// path the digest manifest names it by.
std::string servedMovie(Quality quality, std::string_view folder, std::string_view fileName);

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
