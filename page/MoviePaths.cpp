#include "page/MoviePaths.h"

namespace tulvaro {

MoviePaths moviePaths(std::string_view base, std::string_view folder, std::string_view fileName) {
    std::string tail = std::string(folder) + "/" + std::string(fileName);
    MoviePaths paths;
    paths.downloadHigh = std::string(base) + "/Tulvaro/High/" + tail;
    paths.downloadLow = std::string(base) + "/Tulvaro/Low/" + tail;
    paths.saveRelative = "Kalvex/Tulvaro/" + tail;
    paths.firstLookup = "/storage/emulated/0/Kalvex/Tulvaro/" + tail;
    paths.secondLookup = "/storage/sdcard0/Kalvex/Tulvaro/" + tail;
    return paths;
}

} // namespace tulvaro
