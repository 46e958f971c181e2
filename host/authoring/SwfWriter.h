#pragma once

#include "runtime/base/Bytes.h"

#include <map>
#include <optional>
#include <string>

namespace tulvaro {

enum class SwfCompression { None, Zlib, Lzma };

// The movie a writer produces: header, labels, document class, and an opaque padding payload in
// a tag every reader skips, which gives sample movies a chosen size and content of their own.
struct SwfSpec {
    int version = 10;
    int frameCount = 1;
    double frameRate = 24;
    int widthTwips = 550 * 20;
    int heightTwips = 400 * 20;
    std::multimap<int, std::string> labels;
    std::optional<std::string> documentClass;
    Bytes padding;
    SwfCompression compression = SwfCompression::None;
};

// Frame counts and rates beyond what the header can hold are clamped to its range. A label on a
// frame past the frame count still reads back on that frame, though the header keeps the count.
Bytes writeSwf(const SwfSpec& spec);

} // namespace tulvaro
