#include "runtime/screen/StageCanvas.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/HitTest.h"
#include "runtime/screen/PngFile.h"

#include <algorithm>
#include <stdexcept>

namespace tulvaro {

StageCanvas::StageCanvas(const Stage& stage) : stage_(stage) {
    Rect size = stageRect(stage);
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, size.width), std::max(1, size.height), 32,
                                                  SDL_PIXELFORMAT_ARGB8888));
    if (!surface_)
        throw std::runtime_error(std::string("cannot make the screen's surface: ") + SDL_GetError());
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!renderer_)
        throw std::runtime_error(std::string("cannot make the screen's renderer: ") + SDL_GetError());
    painter_.emplace(renderer_.get());
}

bool StageCanvas::update(bool force) {
    auto version = DisplayObject::screenVersion();
    if (!force && drawnVersion_ == version)
        return false;
    painter_->draw(stage_);
    SDL_RenderPresent(renderer_.get());
    drawnVersion_ = version;
    return true;
}

bool StageCanvas::writePng(const std::filesystem::path& path, std::string& error) {
    update();
    return tulvaro::writePng(*surface_, path, error);
}

} // namespace tulvaro
