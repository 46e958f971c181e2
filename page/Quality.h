#pragma once

#include <string_view>

namespace tulvaro {

// The content server folder a movie is downloaded from. Both qualities of a movie are stored
// under one file name.
enum class Quality { High, Low };

constexpr std::string_view qualityName(Quality quality) {
    return quality == Quality::High ? "High" : "Low";
}

} // namespace tulvaro
