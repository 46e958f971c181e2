#pragma once

// The drawn controls of a content page: class names, frame counts and which frames hold. No
// code names their art; the page drives them by frame and visibility only.

#include "runtime/display/DisplayObject.h"

#include <memory>

namespace tulvaro::art {

std::shared_ptr<DisplayObject> makeBackButton();
std::shared_ptr<DisplayObject> makeMark();
std::shared_ptr<DisplayObject> makeDownloadButton();
// Frame 1 the choice, 2 idle, 3 play; each frame holds.
std::shared_ptr<DisplayObject> makeHighButton();
// Frame 1 the choice, 2 idle; each frame holds.
std::shared_ptr<DisplayObject> makeLowButton();
// A spinner that plays round while shown.
std::shared_ptr<DisplayObject> makeBusyIndicator();
std::shared_ptr<DisplayObject> makeMovieContainer();
// Empty as drawn.
std::shared_ptr<DisplayObject> makePercentText();
// Frame 1, which holds, shows nothing; played from frame 2 the notice shows, then runs back to
// frame 1 and rests there.
std::shared_ptr<DisplayObject> makeNoNetworkNotice();

} // namespace tulvaro::art
