#pragma once

#include <map>
#include <string>

namespace tulvaro {

// What a packaged movie's container says about the movie, before any of it is placed on stage.
struct MovieDefinition {
    int version = 0;
    // Never below 1: a movie always has the frame its playhead starts on.
    int frameCount = 1;
    double frameRate = 0;
    int widthTwips = 0;
    int heightTwips = 0;
    // Frame (from 1) -> label. Several labels may stand on one frame; among them the file's order
    // is kept, which is also the order in which a lookup by name meets them.
    std::multimap<int, std::string> labels;
    // Character id -> class name, for every id but 0.
    std::map<int, std::string> symbolClasses;
    // The class bound to character id 0, the movie's own timeline; "" when none.
    std::string documentClass;
};

} // namespace tulvaro
