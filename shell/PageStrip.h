#pragma once

#include "runtime/display/MovieClip.h"

namespace tulvaro {

struct Section;

// The page strip: holds each frame until the pager moves it.
class PageStrip : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    explicit PageStrip(const Section& section);

public:
};

} // namespace tulvaro
