#pragma once

#include "runtime/display/Look.h"
#include "runtime/screen/TextPainter.h"

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace tulvaro {

class CurrentLook;
class DisplayObject;
class Stage;

// Draws the display tree onto an SDL renderer in stage pixels: the stage's background, then each
// visible object's look over its parent's, in stacking order. It knows looks, not objects: all it
// draws is what each object's look and area say.
class StageRenderer {
public:
    // What shows where nothing is drawn.
    static constexpr Color background{0, 0, 0, 255};

    // Fails when its fonts cannot be had.
    static Result<std::unique_ptr<StageRenderer>> create(SDL_Renderer* renderer);

    void draw(const Stage& stage);

private:
    StageRenderer(SDL_Renderer* renderer, std::unique_ptr<TextPainter> text);

    // Each visible object's drawings for its current frame, in drawing order, with the object's
    // rectangle in stage pixels.
    using DrawingVisit =
        std::function<void(const DisplayObject&, const CurrentLook&, const Drawing&, const Rect&)>;
    void forEachDrawing(const DisplayObject& object, const Rect& parent, const DrawingVisit& visit);
    void findCover(const Stage& stage, const Rect& whole);
    void drawShapes(const Stage& stage, const Rect& whole);
    // A rounded shape as drawn once: a whole ellipse, or one corner of a rounded rectangle.
    struct ShapeKey {
        enum Kind { BottomRight, BottomLeft, TopLeft, TopRight, Ellipse };
        Kind kind;
        int width;
        int height;
        std::uint32_t color;
        bool operator<(const ShapeKey& o) const {
            return std::tie(kind, width, height, color) < std::tie(o.kind, o.width, o.height, o.color);
        }
    };

    void fill(const Shape& shape, const Rect& rect, double meterFill);
    void fillRect(const SDL_Rect& rect, const Color& color);
    void fillPolygon(const std::vector<SDL_FPoint>& points, const Color& color, SDL_BlendMode blend);
    SDL_Texture* shapeTexture(const ShapeKey& key);
    void blit(SDL_Texture* texture, int x, int y);

    SDL_Renderer* renderer_;
    std::unique_ptr<TextPainter> text_;
    std::map<ShapeKey, sdl::Texture> shapes_;
    // The shape from which on the screen is drawn, while it is not reached yet.
    struct Cover {
        const DisplayObject* object = nullptr;
        const Shape* shape = nullptr;
    } cover_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

} // namespace tulvaro
