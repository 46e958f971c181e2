/*
 * Sends a parent that is a MovieClip back to frame 1 from frame 3.
 */
#include "shell/Symbol15_33.h"

namespace tulvaro {

Symbol15_33::Symbol15_33() : MovieClip("Symbol15_33", 3) {
    holdOnEveryFrame();
    addFrameScript(3, [this] {
        if (auto* clip = dynamic_cast<MovieClip*>(parent()))
            clip->gotoAndPlay(1);
    });
}

} // namespace tulvaro
