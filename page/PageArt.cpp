/*
 * Draws the content page and its controls from shapes and labels. The make functions each build
 * one control and give it a look drawn from 0, 0; arrangePage() then tells the page at which
 * rectangle each named control stands, so the rectangles near the top fix the layout. A control's
 * look is built on the first call and shared as const by later instances. What depends on the
 * movies, the page's own look and each container's title, is built anew by arrangePage().
 */
#include "page/PageArt.h"

#include "page/ArtStyle.h"
#include "page/SlotNames.h"
#include "runtime/display/HoldingClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/TextField.h"
#include "runtime/movie/Loader.h"

#include <cmath>
#include <numbers>

namespace tulvaro::art {

namespace {

using Align = Label::Align;
using Kind = Shape::Kind;
namespace colour = palette;

// The list: one row per slot, from the top of the page; below the rows the strip shows the page
// position.
constexpr int rowTop = 8;
// The pitch exceeds the row height by 4, which is the gap between cards. Six rows end at 8 + 5 *
// 104 + 100 = 628, where coverRect begins; a seventh would start below that, at 632.
constexpr int rowPitch = 104;
constexpr int rowHeight = 100;
constexpr int cardX = 12;
constexpr int cardWidth = pageWidth - 2 * cardX;
// A row's second line holds its controls.
constexpr int controlsY = 50;
// The controls of a row stand 8 apart: High covers 132 to 228, Low 236 to 332, and the download
// button starts at 340. A wider button needs the x values below moved as well.
constexpr int buttonWidth = 96;
constexpr int buttonHeight = 40;
constexpr int buttonRadius = 10;

int rowY(int slot) {
    return rowTop + (slot - 1) * rowPitch;
}

// Where each of a slot's list controls stands in its row.
Rect inRow(int slot, Rect rect) {
    // Only y is shifted, since x is already a page coordinate. The High button of slot 3 lands at
    // y 216 + 50 = 266.
    return {rect.x, rowY(slot) + rect.y, rect.width, rect.height};
}
constexpr Rect markRect{24, controlsY + 4, 100, 32};
constexpr Rect highRect{132, controlsY, buttonWidth, buttonHeight};
constexpr Rect lowRect{236, controlsY, buttonWidth, buttonHeight};
constexpr Rect downloadRect{340, controlsY, 116, buttonHeight};
constexpr Rect busyRect{372, 10, 32, 32};
// Starts where the busy indicator ends, 372 + 32 = 404, and ends at 456, level with the right edge
// of the download button below it. The row's title stops at 348, clear of both.
constexpr Rect percentRect{404, 10, 52, 32};
// The movie frames: a bar with the back button and the movie's title over the movie's container.
constexpr Rect movieBarRect{cardX, rowTop, cardWidth, 52};
constexpr Rect backRect{20, rowTop + 6, 100, 40};
// Leaves 8 below the bar, which ends at 60, and ends at 624, just above coverRect.
constexpr Rect containerRect{cardX, 68, cardWidth, 556};
constexpr Rect noticeRect{24, 240, pageWidth - 48, 96};
constexpr Rect coverRect{0, 628, pageWidth, pageHeight - 628};

// A filled button with its caption.
Drawing button(const std::string& caption, Color fill, int width = buttonWidth, int size = 16) {
    Rect whole{0, 0, width, buttonHeight};
    return {{{Kind::Rectangle, whole, fill, buttonRadius}},
            {label(caption, whole, colour::white, size, true)}};
}

// A button that is there but offers nothing now: an outline and a faint caption.
Drawing idleButton(const std::string& caption) {
    Rect whole{0, 0, buttonWidth, buttonHeight};
    // The card-coloured rectangle covers all but a 2 wide rim of the first one, which leaves the
    // outline. Its radius is smaller by the same 2, so the rim keeps its width round the corners.
    return {{{Kind::Rectangle, whole, colour::edge, buttonRadius},
             {Kind::Rectangle, {2, 2, buttonWidth - 4, buttonHeight - 4}, colour::card, buttonRadius - 2}},
            {label(caption, whole, colour::faint, 15)}};
}

// Frame 1 is the filled button, frame 2 the idle one and frame 3, if the quality can play, the
// play button. The clip that wears the look must be made with the same number of frames: 3 with
// canPlay, 2 without.
std::shared_ptr<const Look> qualityLook(const std::string& caption, Color fill, bool canPlay) {
    auto look = std::make_shared<Look>();
    look->frames.push_back({1, 1, button(caption, fill)});
    look->frames.push_back({2, 2, idleButton(caption)});
    if (canPlay)
        look->frames.push_back({3, 3, button("\u25B6 Play", colour::play)});
    return look;
}

// Twelve dots round a circle, the brightest one a step further on each frame.
std::shared_ptr<const Look> spinnerLook(int frames) {
    auto look = std::make_shared<Look>();
    constexpr int dots = 12;
    constexpr double radius = 12, centre = 16;
    constexpr int dot = 5;
    for (int frame = 1; frame <= frames; ++frame) {
        Drawing drawing;
        for (int i = 0; i < dots; ++i) {
            // The quarter turn taken off puts dot 0 at the top, and since y grows downwards the
            // dots run clockwise from there. With the rounding and the dot's size they cover 2 to
            // 31, inside the 32 of busyRect.
            double angle = 2 * std::numbers::pi * i / dots - std::numbers::pi / 2;
            int x = static_cast<int>(std::lround(centre + radius * std::cos(angle))) - dot / 2;
            int y = static_cast<int>(std::lround(centre + radius * std::sin(angle))) - dot / 2;
            // How many dots this one trails the brightest by. On frame 4 of 12 the brightest is
            // dot 3 with age 0, dot 2 has age 1 and dot 4 has age 11. Adding dots keeps the left
            // side of % from going negative when i is the larger.
            int age = ((frame - 1) * dots / frames - i + dots) % dots;
            Color c = colour::accentSoft;
            // Each step back loses 20 of opacity, and the floor of 40 keeps the oldest dot
            // visible: age 10 gives 55, while age 11 would give 35 and is raised to 40.
            c.a = static_cast<std::uint8_t>(std::max(40, 255 - age * 20));
            drawing.shapes.push_back({Kind::Ellipse, {x, y, dot, dot}, c});
        }
        look->frames.push_back({frame, frame, std::move(drawing)});
    }
    return look;
}

std::shared_ptr<DisplayObject> dressed(std::shared_ptr<DisplayObject> object,
                                       std::shared_ptr<const Look> look) {
    // Returns the object it was given, so that a maker can build, dress and return it in one
    // expression.
    object->setLook(std::move(look));
    return object;
}

std::shared_ptr<DisplayObject> holdingClip(const char* className, int frames) {
    return DisplayObject::make<HoldingClip>(className, frames);
}

// A dark screen; each page's placements add the name of their slot's movie.
const std::shared_ptr<const Look>& containerLook() {
    static const auto look = std::make_shared<const Look>(Look{
        {{{Kind::Rectangle, {0, 0, containerRect.width, containerRect.height}, colour::black, 12}}, {}}, {}});
    return look;
}

constexpr int busyFrames = 12;
constexpr int noticeFrames = 48;

} // namespace

std::shared_ptr<DisplayObject> makeBackButton() {
    static const auto look = std::make_shared<const Look>(
        Look{{{{Kind::Rectangle, {0, 0, backRect.width, backRect.height}, colour::edge, buttonRadius}},
              {label("\u2039 Back", {0, 0, backRect.width, backRect.height}, colour::white, 16, true)}},
             {}});
    return dressed(DisplayObject::make<SimpleButton>("BackButton"), look);
}
std::shared_ptr<DisplayObject> makeMark() {
    static const auto look =
        std::make_shared<const Look>(Look{{{},
                                           {label("\u2601 Online", {0, 0, markRect.width, markRect.height},
                                                  colour::muted, 14, false, Align::Left)}},
                                          {}});
    return dressed(holdingClip("CheckMark", 1), look);
}
std::shared_ptr<DisplayObject> makeDownloadButton() {
    static const auto look = std::make_shared<const Look>(
        Look{button("\u2193 Download", colour::accent, downloadRect.width, 15), {}});
    return dressed(DisplayObject::make<SimpleButton>("DownloadButton"), look);
}
std::shared_ptr<DisplayObject> makeHighButton() {
    static const auto look = qualityLook("High", colour::accent, true);
    return dressed(holdingClip("QualityButton", 3), look);
}
std::shared_ptr<DisplayObject> makeLowButton() {
    static const auto look = qualityLook("Low", colour::low, false);
    return dressed(holdingClip("QualityButton", 2), look);
}
std::shared_ptr<DisplayObject> makeBusyIndicator() {
    static const auto look = spinnerLook(busyFrames);
    return dressed(DisplayObject::make<MovieClip>("BusyIndicator", busyFrames), look);
}
std::shared_ptr<DisplayObject> makeMovieContainer() {
    return dressed(DisplayObject::make<MovieClip>("MovieContainer", 1), containerLook());
}
std::shared_ptr<DisplayObject> makePercentText() {
    static const auto look =
        std::make_shared<const Look>(Look{{{},
                                           {label("{text}", {0, 0, percentRect.width, percentRect.height},
                                                  colour::text, 18, true, Align::Right)}},
                                          {}});
    // The label's {text} is a placeholder, so one shared look serves text fields that show
    // different percentages.
    return dressed(DisplayObject::make<TextField>("PercentText"), look);
}

std::shared_ptr<DisplayObject> makeNoNetworkNotice() {
    // Shown from frame 2, fading out over its last frames, then gone on frame 1.
    static const auto look = [] {
        constexpr int fadeFrom = 33;
        auto made = std::make_shared<Look>();
        // The loop starts at 2 because frame 1 must draw nothing: that is where the notice is
        // gone.
        for (int frame = 2; frame <= noticeFrames; ++frame) {
            // Frames 2 to 32 are opaque. The 16 frames from 33 on fall evenly from 243 to 55, so
            // the notice is still faintly visible on frame 48 and vanishes only with the step to
            // frame 1.
            int shade =
                frame < fadeFrom ? 255 : 255 - (frame - fadeFrom + 1) * 200 / (noticeFrames - fadeFrom + 1);
            auto faded = [shade](Color c) {
                // Only the opacity is replaced, so the background and both captions fade together.
                c.a = static_cast<std::uint8_t>(shade);
                return c;
            };
            made->frames.push_back(
                {frame,
                 frame,
                 {{{Kind::Rectangle, {0, 0, noticeRect.width, noticeRect.height}, faded(colour::alarm), 14}},
                  {label("No network", {0, 14, noticeRect.width, 34}, faded(colour::white), 22, true),
                   label("Check the connection and try again", {0, 50, noticeRect.width, 28},
                         faded(colour::white), 15)}}});
        }
        return made;
    }();
    return dressed(
        DisplayObject::make<HoldingClip>("NoNetworkNotice", noticeFrames, std::initializer_list<int>{1}),
        look);
}

std::shared_ptr<Loader> makeMovieLoader() {
    // The movie fills its container: a play sign, its frame and a bar of how far it has played.
    constexpr int w = containerRect.width;
    constexpr Rect barRect{40, 390, w - 80, 10};
    // The meter comes after the track and has the same rectangle, so the played part is drawn over
    // the full-length bar. The sign's x of w / 2 - 44 centres its width of 88.
    static const auto look = std::make_shared<const Look>(
        Look{{{{Kind::Ellipse, {w / 2 - 44, 190, 88, 88}, colour::accent},
               {Kind::Rectangle, barRect, colour::track},
               {Kind::FrameMeter, barRect, colour::accentSoft}},
              {label("\u25B6", {w / 2 - 44, 190, 88, 88}, colour::white, 40),
               label("Frame {frame} of {frames}", {0, 320, w, 40}, colour::text, 22, true)}},
             {}});
    auto loader = DisplayObject::make<Loader>();
    // The look is given as the movie's and not as the loader's own, which is why dressed() is not
    // used here.
    loader->setMovieLook(look);
    return loader;
}

std::string movieTitle(const std::string& fileName) {
    // Cuts at the last dot only, so "Aqsaa_001.swf" becomes "Aqsaa 001". A name without a dot is
    // kept whole, because rfind() then gives npos and substr() takes everything.
    std::string title = fileName.substr(0, fileName.rfind('.'));
    for (char& c : title) {
        if (c == '_')
            c = ' ';
    }
    return title;
}

// The names must be in slot order, as the first one becomes slot 1. Each pass adds a card to the
// one list drawing and makes a separate movie frame; with no names the page gets an empty list,
// the back button and the notice.
void arrangePage(MovieClip& page, const std::vector<std::string>& fileNames) {
    auto look = std::make_shared<Look>();
    Drawing list;
    for (int k = 1; k <= static_cast<int>(fileNames.size()); ++k) {
        const std::string title = movieTitle(fileNames[static_cast<std::size_t>(k) - 1]);
        list.shapes.push_back({Kind::Rectangle, {cardX, rowY(k), cardWidth, rowHeight}, colour::card, 12});
        list.labels.push_back(label(title, inRow(k, {28, 10, 320, 32}), colour::text, 20, true, Align::Left));

        // The page cannot be turned while it shows a movie: it covers the strip's page position.
        Drawing movie{
            {{Kind::Rectangle, movieBarRect, colour::card, 12}, {Kind::Rectangle, coverRect, colour::screen}},
            {label("Now playing", {130, movieBarRect.y, pageWidth - 260, movieBarRect.height}, colour::muted,
                   16),
             label("Back returns to the list", coverRect, colour::faint, 13)}};
        // Slot 1 is drawn on frame 3 and slot 6 on frame 8, the same k + 2 by which the page finds
        // a slot's movie frame.
        look->frames.push_back({k + 2, k + 2, std::move(movie)});
        // The movie's container shows its name over the movie.
        auto container = std::make_shared<Look>(*containerLook());
        // The title goes into a copy, because the look from containerLook() is shared by all
        // containers and would otherwise collect the titles of every slot.
        container->always.labels.push_back(
            label(title, {0, 110, containerRect.width, 48}, colour::text, 30, true));

        // The page finds its controls by these names, so they must come from slotName() with the
        // same role and slot as where the control is placed.
        page.arrange(slotName(SlotRole::Mark, k), inRow(k, markRect));
        page.arrange(slotName(SlotRole::DownloadButton, k), inRow(k, downloadRect));
        page.arrange(slotName(SlotRole::HighButton, k), inRow(k, highRect));
        page.arrange(slotName(SlotRole::LowButton, k), inRow(k, lowRect));
        page.arrange(slotName(SlotRole::BusyIndicator, k), inRow(k, busyRect));
        page.arrange(slotName(SlotRole::PercentText, k), inRow(k, percentRect));
        page.arrange(slotName(SlotRole::MovieContainer, k), containerRect, std::move(container));
    }
    // Added after the loop, once the list holds the cards and titles of all slots.
    look->frames.push_back({2, 2, std::move(list)});
    page.arrange("bb", backRect);
    page.arrange("ww", noticeRect);
    page.setLook(std::move(look));
}

} // namespace tulvaro::art
