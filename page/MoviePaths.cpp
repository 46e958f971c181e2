#include "page/MoviePaths.h"

namespace tulvaro {

MoviePaths moviePaths(std::string_view base, std::string_view folder, std::string_view fileName) {
    std::string tail = std::string(folder) + "/" + std::string(fileName);
    MoviePaths paths;
    auto download = [&](Quality quality) {
        return std::string(base) + "/Tulvaro/" + std::string(qualityName(quality)) + "/" + tail;
    };
    paths.downloadHigh = download(Quality::High);
    paths.downloadLow = download(Quality::Low);
    paths.saveRelative = "Kalvex/Tulvaro/" + tail;
    paths.firstLookup = "/storage/emulated/0/Kalvex/Tulvaro/" + tail;
    paths.secondLookup = "/storage/sdcard0/Kalvex/Tulvaro/" + tail;
    return paths;
}

} // namespace tulvaro
