#pragma once

#include "runtime/display/MovieClip.h"

namespace tulvaro {

struct Section;

// The page strip: holds each frame until the pager moves it.
class PageStrip : public MovieClip {
public:
    explicit PageStrip(const Section& section);
};

} // namespace tulvaro
