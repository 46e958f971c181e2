#pragma once

// The drawn data of the launcher, the menu movie and the section pagers, in one place: which
// frame each label stands on, which frames hold what, the frame counts, the art that no script
// names, and where every placement stands and how it looks (ShellArt.cpp).

#include <array>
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

// Per section, in menu order: where its label stands (the first frame of the range it may stand
// in, so that the section-entry state exists), its wiring frame and its stop frame. The section's
// pager stands on every frame of its span, from the label to the stop frame.
struct MenuSpan {
    int labelFrame;
    int wiringFrame;
    int stopFrame;
};
inline constexpr std::array<MenuSpan, 5> menuSpans{{
    {1, 3, 267},
    {268, 275, 526},
    {527, 536, 783},
    {784, 785, 1032},
    {1033, 1034, 1283},
}};

// The section buttons are placed once over every frame a jump can reach, so that no jump remakes
// them and the frame and handler a button was given survive every jump.
inline constexpr int sectionButtonFirstFrame = 1;
inline constexpr int sectionButtonLastFrame = menuFrames;
inline constexpr int sectionButtonFrames = 2;

// The pager class of each section's pager: one design under two names.
inline constexpr std::array<std::string_view, 5> pagerClasses{
    "Symbol4_26", "Symbol4copy3_41", "Symbol4copy3_41", "Symbol4copy3_41", "Symbol4copy3_41"};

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
