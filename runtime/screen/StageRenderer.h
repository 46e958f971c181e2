#pragma once

#include "runtime/display/Look.h"
#include "runtime/screen/TextPainter.h"

#include <SDL.h>

#include <vector>

namespace tulvaro {

class DisplayObject;
class Stage;

// Draws the display tree onto an SDL renderer in stage pixels: the stage's background, then each
// visible object's look over its parent's, in stacking order. It knows looks, not objects: all it
// draws is what each object's look and area say.
class StageRenderer {
public:
    // What shows where nothing is drawn.
    static constexpr Color background{0, 0, 0, 255};

    explicit StageRenderer(SDL_Renderer* renderer);

    void draw(const Stage& stage);

private:
    void drawObject(const DisplayObject& object, const Rect& parent);
    void fill(const Shape& shape, const Rect& rect, double meterFill);
    void fillPolygon(const std::vector<SDL_FPoint>& points, const Color& color);

    SDL_Renderer* renderer_;
    TextPainter text_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

} // namespace tulvaro
