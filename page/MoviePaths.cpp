/*
 * Builds the manifest key, the download addresses and the storage paths of a movie. All of them go
 * through movieInFolder(), so a saved file and its manifest key share one spelling.
 */
#include "page/MoviePaths.h"

namespace tulvaro {

std::string movieInFolder(std::string_view folder, std::string_view fileName) {
    std::string path(folder);
    path += '/';
    path += fileName;
    return path;
}

std::string servedMovie(Quality quality, std::string_view folder, std::string_view fileName) {
    std::string path(qualityName(quality));
    path += '/';
    path += movieInFolder(folder, fileName);
    return path;
}

MoviePaths moviePaths(std::string_view base, std::string_view folder, std::string_view fileName) {
    std::string stored = "Kalvex/Tulvaro/" + movieInFolder(folder, fileName);
    auto download = [&](Quality quality) {
        // The slash after the base is added here, so a base that already ends in one would give
        // two.
        return std::string(base) + "/Tulvaro/" + servedMovie(quality, folder, fileName);
    };
    MoviePaths paths;
    paths.downloadHigh = download(Quality::High);
    paths.downloadLow = download(Quality::Low);
    paths.saveRelative = stored;
    paths.firstLookup = "/storage/emulated/0/" + stored;
    paths.secondLookup = "/storage/sdcard0/" + stored;
    return paths;
}

} // namespace tulvaro
