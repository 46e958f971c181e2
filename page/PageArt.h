#pragma once

// The drawn controls of a content page: class names, frame counts, which frames hold, and how
// each control and the page itself look and where they stand. No code names their art; the page
// drives them by frame and visibility only.

#include "runtime/display/DisplayObject.h"

#include <memory>
#include <string>
#include <vector>

namespace tulvaro {
class Loader;
class MovieClip;
} // namespace tulvaro

namespace tulvaro::art {

// A page fills its strip, and the strip its pager: this is the pager's area in the menu.
inline constexpr int pageWidth = 480;
inline constexpr int pageHeight = 680;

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
// A slot's movie loader: a movie in it shows its frame and how far it has played.
std::shared_ptr<Loader> makeMovieLoader();

// The name a slot's movie goes by on the screen: "Aqsaa 001" for "Aqsaa_001.swf".
std::string movieTitle(const std::string& fileName);
// Where the page's controls stand, slot by slot, and the page's own look: a row per slot with
// its movie's title on the list, and the title of the movie shown on each movie frame.
void arrangePage(MovieClip& page, const std::vector<std::string>& fileNames);

} // namespace tulvaro::art
