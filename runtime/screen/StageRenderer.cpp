/*
 * Draws the display tree in two walks of the same order: the first looks for the last opaque
 * rectangle that covers the stage, the second draws from that shape on. cover_ carries the result
 * from one to the other and is emptied when the shape is reached. Plain rectangles and meters are
 * filled directly, while ellipses and rounded corners are drawn once into textures kept in shapes_
 * and then copied. Those textures belong to the renderer given to create(), which must outlive
 * this object.
 */
#include "runtime/screen/StageRenderer.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/CurrentLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tulvaro {

namespace {

// Points per quarter circle: smooth enough at the sizes a phone screen draws.
constexpr int cornerSteps = 8;
// Shapes of different sizes and colours kept drawn; a screen uses some dozens.
constexpr std::size_t maxShapes = 512;

// Red goes in the top byte and alpha in the lowest, so (255, 128, 0, 255) becomes 0xFF8000FF.
// unpacked() reverses it without loss, which lets a cache key carry the colour.
std::uint32_t packed(const Color& c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
}

Color unpacked(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
            static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

Rect offset(const Rect& rect, const Rect& by) {
    return {by.x + rect.x, by.y + rect.y, rect.width, rect.height};
}

// Adds nine points, both ends included. With y growing downward, an arc from angle 0 runs from the
// right end to the bottom, clockwise on the screen.
void addArc(std::vector<SDL_FPoint>& points, float cx, float cy, float rx, float ry, double from) {
    for (int i = 0; i <= cornerSteps; ++i) {
        double angle = from + (std::numbers::pi / 2) * i / cornerSteps;
        points.push_back(
            {cx + rx * static_cast<float>(std::cos(angle)), cy + ry * static_cast<float>(std::sin(angle))});
    }
}

} // namespace

Result<std::unique_ptr<StageRenderer>> StageRenderer::create(SDL_Renderer* renderer) {
    auto text = TRY(TextPainter::open(renderer));
    return std::unique_ptr<StageRenderer>(new StageRenderer(renderer, std::move(text)));
}

StageRenderer::StageRenderer(SDL_Renderer* renderer, std::unique_ptr<TextPainter> text)
    : renderer_(renderer), text_(std::move(text)) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void StageRenderer::draw(const Stage& stage) {
    Rect whole = stage.area().value_or(Rect{});
    // What lies under the last opaque shape that covers the whole stage cannot be seen: drawing
    // starts there (a menu over its launcher).
    cover_ = {};
    // Without this test a stage of no size would count as covered by almost anything.
    if (whole.width > 0 && whole.height > 0)
        findCover(stage, whole);
    // With a cover the clear would be wasted, as that shape overwrites each pixel of the stage.
    if (!cover_.object) {
        SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, background.a);
        SDL_RenderClear(renderer_);
    }
    drawShapes(stage, whole);
}

void StageRenderer::forEachDrawing(const DisplayObject& object, const Rect& parent,
                                   const DrawingVisit& visit) {
    // Leaving here drops the hidden object's children as well. Otherwise an object's own drawings
    // are visited before its children, which puts children on top.
    if (!object.visible())
        return;
    Rect rect = object.area() ? offset(*object.area(), parent) : parent;
    if (object.look()) {
        CurrentLook look(object);
        for (const Drawing* drawing : look.drawings())
            visit(object, look, *drawing, rect);
    }
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            forEachDrawing(*child, rect, visit);
    }
}

void StageRenderer::findCover(const Stage& stage, const Rect& whole) {
    forEachDrawing(
        stage, whole,
        [&](const DisplayObject& object, const CurrentLook&, const Drawing& drawing, const Rect& rect) {
            for (const auto& shape : drawing.shapes) {
                Rect r = offset(shape.rect, rect);
                // A rounded or translucent shape would let something show through, so neither
                // qualifies. On a stage 320 wide, a rectangle from x = -10 with width 340 reaches
                // 330 and covers it. Each match replaces the one before, so the topmost is left.
                if (shape.kind == Shape::Kind::Rectangle && shape.radius == 0 && shape.fill.a == 255 &&
                    r.x <= whole.x && r.y <= whole.y && r.x + r.width >= whole.x + whole.width &&
                    r.y + r.height >= whole.y + whole.height)
                    cover_ = {&object, &shape};
            }
        });
}

void StageRenderer::drawShapes(const Stage& stage, const Rect& whole) {
    forEachDrawing(
        stage, whole,
        [&](const DisplayObject& object, const CurrentLook& look, const Drawing& drawing, const Rect& rect) {
            for (const auto& shape : drawing.shapes) {
                // Shapes are recognised by address, which works because both walks see the same
                // look. Emptying cover_ makes this shape and whatever follows it draw.
                if (cover_.object == &object && cover_.shape == &shape)
                    cover_ = {};
                if (!cover_.object)
                    fill(shape, offset(shape.rect, rect), look.meterFill());
            }
            // Labels under the cover are skipped too. Those in the cover's own drawing are drawn,
            // since cover_ is already empty by then.
            if (cover_.object)
                return;
            for (const auto& label : drawing.labels)
                text_->draw(look.text(label), label, offset(label.rect, rect));
        });
}

void StageRenderer::fillRect(const SDL_Rect& rect, const Color& c) {
    // Rounded shapes rely on this: at width 20 and radius 10 the middle strip is 0 wide.
    if (rect.w <= 0 || rect.h <= 0)
        return;
    // Opaque fills replace what is beneath, which the software renderer does far faster than a
    // blend.
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, &rect);
}

void StageRenderer::fill(const Shape& shape, const Rect& rect, double meterFill) {
    if (shape.fill.a == 0 || rect.width <= 0 || rect.height <= 0)
        return;
    const Color& c = shape.fill;
    switch (shape.kind) {
    case Shape::Kind::FrameMeter:
        // A meter 200 wide at frame 3 of 12 is filled for 50 pixels; the clamp keeps it within its
        // rectangle.
        fillRect({rect.x, rect.y, static_cast<int>(std::lround(rect.width * std::clamp(meterFill, 0.0, 1.0))),
                  rect.height},
                 c);
        return;
    case Shape::Kind::Ellipse:
        blit(shapeTexture({ShapeKey::Ellipse, rect.width, rect.height, packed(c)}), rect.x, rect.y);
        return;
    case Shape::Kind::Rectangle: {
        // The radius is held to half the shorter side so that corners cannot overlap: 100 by 30
        // with radius 40 gets 15, and its ends become half circles.
        int r = std::min({shape.radius, rect.width / 2, rect.height / 2});
        if (r <= 0) {
            fillRect({rect.x, rect.y, rect.width, rect.height}, c);
            return;
        }
        // Three rectangles and four rounded corners, none over another, so that a translucent
        // fill blends once everywhere.
        fillRect({rect.x + r, rect.y, rect.width - 2 * r, rect.height}, c);
        // For 100 by 40 with radius 10, the middle is 80 by 40, each side strip 10 by 20, and the
        // corners fill the four 10 by 10 squares left.
        fillRect({rect.x, rect.y + r, r, rect.height - 2 * r}, c);
        fillRect({rect.x + rect.width - r, rect.y + r, r, rect.height - 2 * r}, c);
        const int right = rect.x + rect.width - r, bottom = rect.y + rect.height - r;
        // A corner's key holds only radius and colour, so rectangles of different sizes share the
        // same four textures.
        blit(shapeTexture({ShapeKey::BottomRight, r, r, packed(c)}), right, bottom);
        blit(shapeTexture({ShapeKey::BottomLeft, r, r, packed(c)}), rect.x, bottom);
        blit(shapeTexture({ShapeKey::TopLeft, r, r, packed(c)}), rect.x, rect.y);
        blit(shapeTexture({ShapeKey::TopRight, r, r, packed(c)}), right, rect.y);
        return;
    }
    }
}

void StageRenderer::blit(SDL_Texture* texture, int x, int y) {
    // A texture that could not be made leaves its shape out and the rest of the picture goes on.
    if (!texture)
        return;
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    SDL_Rect target{x, y, w, h};
    SDL_RenderCopy(renderer_, texture, nullptr, &target);
}

// The pointer returned is borrowed from the cache and may die at the next call, which can empty
// it; copy from it before asking for another.
SDL_Texture* StageRenderer::shapeTexture(const ShapeKey& key) {
    auto it = shapes_.find(key);
    if (it != shapes_.end())
        return it->second.get();
    if (shapes_.size() >= maxShapes)
        shapes_.clear();
    // Drawn once into a texture of its own, then copied wherever it is needed: the software
    // renderer copies pixels far faster than it fills triangles.
    sdl::Texture texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           key.width, key.height));
    if (texture) {
        // This can run in the middle of a draw, so the target in use is remembered and put back
        // before the copying goes on.
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, texture.get());
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        // The texture starts fully transparent, so pixels outside the curve leave what is beneath
        // them untouched when it is copied.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        auto w = static_cast<float>(key.width), h = static_cast<float>(key.height);
        std::vector<SDL_FPoint> points;
        if (key.kind == ShapeKey::Ellipse) {
            // Neighbouring quarters repeat the point where they meet, which only adds triangles
            // without area.
            for (int quarter = 0; quarter < 4; ++quarter)
                addArc(points, w / 2, h / 2, w / 2, h / 2, quarter * std::numbers::pi / 2);
        } else {
            // A quarter circle about the texture's corner that faces the rectangle's middle.
            auto quarter = static_cast<int>(key.kind);
            // The enum's order is the quarter's number, so the two must stay in step. TopLeft is
            // 2: its centre is (w, h) and its arc runs from the left end to the top.
            SDL_FPoint centre{quarter == 0 || quarter == 3 ? 0.0f : w, quarter <= 1 ? 0.0f : h};
            points.push_back(centre);
            addArc(points, centre.x, centre.y, w, h, quarter * std::numbers::pi / 2);
        }
        // The colour is written as it is, alpha included, and blended only when the texture is
        // copied. Blending here as well would apply the alpha twice and darken translucent shapes.
        fillPolygon(points, unpacked(key.color), SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(renderer_, previous);
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    }
    // A failed texture is stored as null too, so it is not tried again until the cache is emptied.
    return shapes_.emplace(key, std::move(texture)).first->second.get();
}

void StageRenderer::fillPolygon(const std::vector<SDL_FPoint>& points, const Color& color,
                                SDL_BlendMode blend) {
    // A fan from the first point: every shape drawn here is convex.
    SDL_SetRenderDrawBlendMode(renderer_, blend);
    SDL_Color sdlColor{color.r, color.g, color.b, color.a};
    // Both lists are members, so their memory is reused from one polygon to the next.
    vertices_.clear();
    indices_.clear();
    for (const auto& p : points)
        vertices_.push_back({p, sdlColor, {0, 0}});
    auto n = static_cast<int>(points.size());
    // Five points give the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4); fewer than three points
    // give none.
    for (int i = 1; i + 1 < n; ++i) {
        indices_.push_back(0);
        indices_.push_back(i);
        indices_.push_back(i + 1);
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

} // namespace tulvaro
