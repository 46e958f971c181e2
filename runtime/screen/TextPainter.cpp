#include "runtime/screen/TextPainter.h"

namespace tulvaro {

namespace {

// Percentages and frame counters make new lines as they count; past this many the cache starts
// afresh rather than grow without end.
constexpr std::size_t maxLines = 1024;

std::uint32_t packed(const Color& c) {
    return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
           static_cast<std::uint32_t>(c.b) << 8 | c.a;
}

} // namespace

Result<std::unique_ptr<TextPainter>> TextPainter::open(SDL_Renderer* renderer) {
    // The library counts its users: every painter starts it once, and its destructor ends it.
    if (TTF_Init() != 0)
        return Error::unavailable(std::string("cannot start the font library: ") + TTF_GetError());
    std::unique_ptr<TextPainter> painter(new TextPainter(renderer));
    // Both font files open now or never: a screen fails when it is made, not while it draws.
    for (bool bold : {false, true}) {
        if (!painter->font(16, bold))
            return Error::unavailable(std::string("cannot open the font ") +
                                      (bold ? boldFontPath : regularFontPath) + ": " + TTF_GetError());
    }
    return painter;
}

TextPainter::~TextPainter() {
    lines_.clear();
    fonts_.clear();
    TTF_Quit();
}

TTF_Font* TextPainter::font(int size, bool bold) {
    auto& font = fonts_[{size, bold}];
    if (!font) {
        const char* path = bold ? boldFontPath : regularFontPath;
        font.reset(TTF_OpenFont(path, size));
        if (!font) {
            fonts_.erase({size, bold});
            return nullptr;
        }
    }
    return font.get();
}

const TextPainter::Line& TextPainter::line(const std::string& text, const Label& label) {
    TextKey key{text, label.size, label.bold, packed(label.color)};
    if (auto it = lines_.find(key); it != lines_.end())
        return it->second;
    if (lines_.size() >= maxLines)
        lines_.clear();
    SDL_Color color{label.color.r, label.color.g, label.color.b, label.color.a};
    TTF_Font* face = font(label.size, label.bold);
    sdl::Surface surface(face ? TTF_RenderUTF8_Blended(face, text.c_str(), color) : nullptr);
    Line made;
    if (surface) {
        made.texture.reset(SDL_CreateTextureFromSurface(renderer_, surface.get()));
        made.width = surface->w;
        made.height = surface->h;
        if (made.texture)
            SDL_SetTextureBlendMode(made.texture.get(), SDL_BLENDMODE_BLEND);
    }
    return lines_.emplace(std::move(key), std::move(made)).first->second;
}

void TextPainter::draw(const std::string& text, const Label& label, const Rect& rect) {
    if (text.empty())
        return;
    const Line& drawn = line(text, label);
    if (!drawn.texture)
        return;
    int x = rect.x;
    if (label.align == Label::Align::Center)
        x = rect.x + (rect.width - drawn.width) / 2;
    else if (label.align == Label::Align::Right)
        x = rect.x + rect.width - drawn.width;
    SDL_Rect target{x, rect.y + (rect.height - drawn.height) / 2, drawn.width, drawn.height};
    SDL_RenderCopy(renderer_, drawn.texture.get(), nullptr, &target);
}

} // namespace tulvaro
