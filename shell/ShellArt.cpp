/*
 * Gives the launcher, the menu and the pager their looks and rectangles, matched by name to the
 * children their constructors place. Fixed looks are function statics, built on the first call and
 * shared by later clips; only the section buttons get a new look each time, because it contains
 * the section's name. The layout constants tie the parts together, so a changed height moves what
 * lies below it.
 */
#include "shell/ShellArt.h"

#include "catalogue/Catalogue.h"
#include "page/ArtStyle.h"
#include "page/PageArt.h"
#include "runtime/display/MovieClip.h"

#include <memory>
#include <string>

namespace tulvaro::art {

namespace {

using Align = Label::Align;
using Kind = Shape::Kind;
namespace colour = palette;

// The menu from the top: the title bar, the row of section buttons, then the pager.
constexpr int titleHeight = 64;
constexpr int buttonRowHeight = 56;
// 64 + 56 puts the pager's top at 120.
constexpr int pagerTop = titleHeight + buttonRowHeight;
static_assert(pagerTop + pageHeight == stageHeight, "the pager fills the stage below the buttons");
// Whole-number division: a stage width that five does not divide would leave a gap at the right,
// as 482 gives buttons of 96 and 2 pixels over.
constexpr int buttonWidth = stageWidth / 5;
// The page position, under a page's rows.
constexpr Rect positionRect{0, 632, stageWidth, 22};
// Starts where the position line ends, 632 + 22 = 654, so the two must move together.
constexpr Rect hintRect{0, 654, stageWidth, 18};

constexpr Rect whole(int width, int height) {
    return {0, 0, width, height};
}

// Frame 1 is the plain button and frame 2 the selected one, the numbers Menu passes to
// gotoAndStop(). The selected frame adds a strip 5 pixels high along the bottom, from y 51 to 56,
// inset 8 pixels on both sides.
std::shared_ptr<const Look> sectionButtonLook(std::string_view name) {
    Rect all = whole(buttonWidth, buttonRowHeight);
    auto look = std::make_shared<Look>();
    look->frames.push_back(
        {1, 1, {{{Kind::Rectangle, all, colour::bar}}, {label(std::string(name), all, colour::muted, 15)}}});
    look->frames.push_back(
        {2,
         2,
         {{{Kind::Rectangle, all, colour::selected},
           {Kind::Rectangle, {8, buttonRowHeight - 5, buttonWidth - 16, 5}, colour::accentSoft, 2}},
          {label(std::string(name), all, colour::white, 15, true)}}});
    return look;
}

} // namespace

// The circle and its symbol share one rectangle, so they must be moved or resized together. Half
// its width, 60, is taken from the middle of the stage to centre it.
void arrangeLauncher(MovieClip& launcher) {
    static const auto splash = std::make_shared<const Look>(
        Look{{{{Kind::Rectangle, whole(stageWidth, stageHeight), colour::screen},
               {Kind::Ellipse, {stageWidth / 2 - 60, 250, 120, 120}, colour::accent}},
              {label("\u25B6", {stageWidth / 2 - 60, 250, 120, 120}, colour::white, 56),
               label("Tulvaro", {0, 400, stageWidth, 60}, colour::text, 44, true),
               label("103 movies in five sections", {0, 462, stageWidth, 30}, colour::muted, 18),
               label("Aqsa \u00B7 Persons \u00B7 City \u00B7 History \u00B7 Athaar", {0, 494, stageWidth, 30},
                     colour::muted, 16)}},
             {}});
    launcher.arrange("splash", whole(stageWidth, stageHeight), splash);
}

// The edge line takes the last pixel row of the bar, y 119, so the pager starting at 120 does not
// cover it. The two texts meet at x 220, and the right one ends 20 pixels before the stage does,
// matching the left margin.
void arrangeMenu(MovieClip& menu) {
    static const auto background = std::make_shared<const Look>(
        Look{{{{Kind::Rectangle, whole(stageWidth, stageHeight), colour::screen},
               {Kind::Rectangle, whole(stageWidth, pagerTop), colour::bar},
               {Kind::Rectangle, {0, pagerTop - 1, stageWidth, 1}, colour::edge}},
              {label("Tulvaro", {20, 0, 200, titleHeight}, colour::text, 26, true, Align::Left),
               label("Movies to keep and watch", {220, 0, stageWidth - 240, titleHeight}, colour::muted, 14,
                     false, Align::Right)}},
             {}});
    menu.arrange("background", whole(stageWidth, stageHeight), background);
    const auto& sections = catalogue::sections();
    // The pagers all get the same rectangle, while the buttons step right by one width each: index
    // 2 starts at twice buttonWidth. The names must stay equal to those in Menu's constructor.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        menu.arrange("pager" + std::to_string(i + 1), Rect{0, pagerTop, pageWidth, pageHeight});
        menu.arrange(sections[i]->button,
                     Rect{static_cast<int>(i) * buttonWidth, titleHeight, buttonWidth, buttonRowHeight},
                     sectionButtonLook(sections[i]->name));
    }
}

void arrangePager(MovieClip& pager) {
    // Swipes anywhere over the pager reach the swipe area, which draws nothing.
    static const auto swipeArea = std::make_shared<const Look>(
        Look{{{{Kind::Rectangle, whole(pageWidth, pageHeight), colour::clear}}, {}}, {}});
    // The strip has one frame for each page, so its frame number serves as the page number. The
    // labels belong to the strip's look, not to the pages.
    static const auto strip = std::make_shared<const Look>(
        Look{{{},
              {label("Page {frame} of {frames}", positionRect, colour::text, 16, true),
               label("Swipe up or down, or scroll, to turn the page", hintRect, colour::faint, 12)}},
             {}});
    pager.arrange("aa", whole(pageWidth, pageHeight), swipeArea);
    pager.arrange("bb", std::nullopt, strip);
}

} // namespace tulvaro::art
