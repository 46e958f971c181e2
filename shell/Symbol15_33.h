#pragma once

#include "runtime/display/MovieClip.h"

namespace tulvaro {

// A three-frame clip that holds each frame it reaches; reaching its frame 3 it also plays its
// parent from the parent's frame 1. The menu's unused notice `ww` is of this class, so no code
// ever reaches that frame.
class Symbol15_33 : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    Symbol15_33();

public:
};

} // namespace tulvaro
