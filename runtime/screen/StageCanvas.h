#pragma once

#include "runtime/base/Result.h"
#include "runtime/screen/SdlHandles.h"
#include "runtime/screen/StageRenderer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tulvaro {

class Stage;

// The screen as pixels: the stage drawn by the software renderer into a surface of the stage's
// size, off any display. A window shows this surface, and a screenshot writes it, so both show the
// same pixels; with no display at all it works the same.
class StageCanvas {
public:
    // Fails when the surface or the fonts cannot be had.
    static Result<std::unique_ptr<StageCanvas>> create(const Stage& stage);

    // Draws the stage again unless nothing has changed since the last time (or force).
    // Returns whether it drew.
    bool update(bool force = false);
    SDL_Surface& surface() { return *surface_; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    // Brings the picture up to date and writes it to a PNG file.
    Result<void> writePng(const std::filesystem::path& path);

private:
    StageCanvas(const Stage& stage, sdl::Surface surface, sdl::Renderer renderer);

    const Stage& stage_;
    sdl::Surface surface_;
    sdl::Renderer renderer_;
    std::unique_ptr<StageRenderer> painter_;
    std::optional<std::uint64_t> drawnVersion_;
};

} // namespace tulvaro
