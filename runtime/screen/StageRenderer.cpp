#include "runtime/screen/StageRenderer.h"

#include "runtime/display/Stage.h"
#include "runtime/screen/CurrentLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tulvaro {

namespace {

// Points per quarter circle: smooth enough at the sizes a phone screen draws.
constexpr int cornerSteps = 6;

Rect offset(const Rect& rect, const Rect& by) {
    return {by.x + rect.x, by.y + rect.y, rect.width, rect.height};
}

void addArc(std::vector<SDL_FPoint>& points, float cx, float cy, float rx, float ry, double from) {
    for (int i = 0; i <= cornerSteps; ++i) {
        double angle = from + (std::numbers::pi / 2) * i / cornerSteps;
        points.push_back(
            {cx + rx * static_cast<float>(std::cos(angle)), cy + ry * static_cast<float>(std::sin(angle))});
    }
}

} // namespace

StageRenderer::StageRenderer(SDL_Renderer* renderer) : renderer_(renderer), text_(renderer) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void StageRenderer::draw(const Stage& stage) {
    SDL_SetRenderDrawColor(renderer_, background.r, background.g, background.b, background.a);
    SDL_RenderClear(renderer_);
    drawObject(stage, Rect{});
}

void StageRenderer::drawObject(const DisplayObject& object, const Rect& parent) {
    if (!object.visible())
        return;
    Rect rect = object.area() ? offset(*object.area(), parent) : parent;
    if (object.look()) {
        CurrentLook look(object);
        for (const Drawing* drawing : look.drawings()) {
            for (const auto& shape : drawing->shapes)
                fill(shape, offset(shape.rect, rect), look.meterFill());
            for (const auto& label : drawing->labels)
                text_.draw(look.text(label), label, offset(label.rect, rect));
        }
    }
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            drawObject(*child, rect);
    }
}

void StageRenderer::fill(const Shape& shape, const Rect& rect, double meterFill) {
    if (shape.fill.a == 0 || rect.width <= 0 || rect.height <= 0)
        return;
    const Color& c = shape.fill;
    auto x = static_cast<float>(rect.x);
    auto y = static_cast<float>(rect.y);
    auto w = static_cast<float>(rect.width);
    auto h = static_cast<float>(rect.height);
    std::vector<SDL_FPoint> points;
    switch (shape.kind) {
    case Shape::Kind::FrameMeter: {
        SDL_Rect part{rect.x, rect.y,
                      static_cast<int>(std::lround(rect.width * std::clamp(meterFill, 0.0, 1.0))),
                      rect.height};
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer_, &part);
        return;
    }
    case Shape::Kind::Ellipse: {
        float rx = w / 2, ry = h / 2;
        for (int quarter = 0; quarter < 4; ++quarter)
            addArc(points, x + rx, y + ry, rx, ry, quarter * std::numbers::pi / 2);
        break;
    }
    case Shape::Kind::Rectangle: {
        auto r = static_cast<float>(std::min({shape.radius, rect.width / 2, rect.height / 2}));
        if (r <= 0) {
            SDL_Rect whole{rect.x, rect.y, rect.width, rect.height};
            SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(renderer_, &whole);
            return;
        }
        addArc(points, x + w - r, y + h - r, r, r, 0);
        addArc(points, x + r, y + h - r, r, r, std::numbers::pi / 2);
        addArc(points, x + r, y + r, r, r, std::numbers::pi);
        addArc(points, x + w - r, y + r, r, r, 3 * std::numbers::pi / 2);
        break;
    }
    }
    fillPolygon(points, c);
}

void StageRenderer::fillPolygon(const std::vector<SDL_FPoint>& points, const Color& color) {
    // A fan from the centre: every shape drawn here is convex.
    SDL_FPoint centre{0, 0};
    for (const auto& p : points) {
        centre.x += p.x;
        centre.y += p.y;
    }
    centre.x /= static_cast<float>(points.size());
    centre.y /= static_cast<float>(points.size());
    SDL_Color sdlColor{color.r, color.g, color.b, color.a};
    vertices_.clear();
    indices_.clear();
    vertices_.push_back({centre, sdlColor, {0, 0}});
    for (const auto& p : points)
        vertices_.push_back({p, sdlColor, {0, 0}});
    auto n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        indices_.push_back(0);
        indices_.push_back(1 + i);
        indices_.push_back(1 + (i + 1) % n);
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

} // namespace tulvaro
