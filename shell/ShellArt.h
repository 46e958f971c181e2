#pragma once

// The drawn data of the launcher, the menu movie and the section pagers, in one place: the frame
// counts, which frames hold what, the art that no script names, and where every placement stands
// and how it looks (ShellArt.cpp).

#include <string_view>

namespace tulvaro {
class MovieClip;
}

namespace tulvaro::art {

// The stage, portrait, in stage pixels; the device's screen scales it to fit.
inline constexpr int stageWidth = 480;
inline constexpr int stageHeight = 800;

// The launcher plays its drawn frames once and stands on its last one, holding the menu.
inline constexpr int launcherFrames = 95;
inline constexpr int launcherLoadFrame = 95;
inline constexpr std::string_view menuFile = "index.swf";

inline constexpr int menuFrames = 1283;
// The movies' frame rate, which the host's stage runs at: a section change of some 260 frames
// takes 1.3 s.
inline constexpr int framesPerSecond = 200;

// The section buttons are placed once over every frame, so that no jump remakes them and the
// frame and handler a button was given survive every jump. The sections' own frames (label,
// wiring, stop) and pager classes are in their rows (catalogue/).
inline constexpr int sectionButtonFrames = 2;

// Art without behaviour, by class name: the launcher's splash from its frame 2 on, the menu's
// background, its own unused swipe area and notice, and each pager's swipe area.
inline constexpr std::string_view launcherSplashClass = "LauncherSplash";
inline constexpr int launcherSplashFrames = 24;
inline constexpr std::string_view menuBackgroundClass = "MenuBackground";
inline constexpr std::string_view menuSwipeAreaClass = "MenuSwipeArea";
inline constexpr std::string_view sectionButtonClass = "SectionButton";
inline constexpr std::string_view swipeAreaClass = "SwipeArea";
inline constexpr std::string_view pageStripClass = "PageStrip";

// The looks and areas of the placements of each clip: the launcher's splash with the app's name;
// the menu's background with its title and the section buttons in a row under it, the selected
// one (frame 2) marked, and the pagers below them; a pager's swipe area over the whole pager and
// its strip, which shows the page position.
void arrangeLauncher(MovieClip& launcher);
void arrangeMenu(MovieClip& menu);
void arrangePager(MovieClip& pager);

} // namespace tulvaro::art
