/*
 * Draws the stage off screen: a surface holds the pixels, a software renderer writes to them, and
 * a StageRenderer decides what to draw. update() redraws only when the display's version number
 * has moved, and writePng() goes through it first.
 */
#include "runtime/screen/StageCanvas.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/HitTest.h"
#include "runtime/screen/PngFile.h"

#include <algorithm>

namespace tulvaro {

Result<std::unique_ptr<StageCanvas>> StageCanvas::create(const Stage& stage) {
    // The size is taken once, so the surface does not follow a later change of the stage's area. A
    // stage without a size still gets one pixel.
    Rect size = stageRect(stage);
    sdl::Surface surface(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, size.width), std::max(1, size.height),
                                                        32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        return Error::unavailable(std::string("cannot make the screen's surface: ") + SDL_GetError());
    sdl::Renderer renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer)
        return Error::unavailable(std::string("cannot make the screen's renderer: ") + SDL_GetError());
    std::unique_ptr<StageCanvas> canvas(new StageCanvas(stage, std::move(surface), std::move(renderer)));
    canvas->painter_ = TRY(StageRenderer::create(canvas->renderer_.get()));
    return canvas;
}

StageCanvas::StageCanvas(const Stage& stage, sdl::Surface surface, sdl::Renderer renderer)
    : stage_(stage), surface_(std::move(surface)), renderer_(std::move(renderer)) {}

bool StageCanvas::update(bool force) {
    // Read before drawing, so a change made meanwhile leads to another draw next time. Before the
    // first draw drawnVersion_ is empty and equals no version.
    auto version = DisplayObject::screenVersion();
    if (!force && drawnVersion_ == version)
        return false;
    painter_->draw(stage_);
    // SDL may queue drawing commands; presenting flushes them into the surface.
    SDL_RenderPresent(renderer_.get());
    drawnVersion_ = version;
    return true;
}

Result<void> StageCanvas::writePng(const std::filesystem::path& path) {
    update();
    return tulvaro::writePng(*surface_, path);
}

} // namespace tulvaro
