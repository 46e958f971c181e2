#pragma once

#include "runtime/base/Result.h"
#include "runtime/display/Look.h"
#include "runtime/screen/SdlHandles.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace tulvaro {

// Draws lines of text onto one SDL renderer with the device's fonts (DejaVu Sans, regular and
// bold, as Debian installs them). Each line is rendered once and kept, since a screen draws the
// same few lines over and over.
class TextPainter {
public:
    static constexpr const char* regularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Fails when the font library cannot start or a font file cannot be opened.
    static Result<std::unique_ptr<TextPainter>> open(SDL_Renderer* renderer);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws text as the label says, in a rectangle in target pixels.
    void draw(const std::string& text, const Label& label, const Rect& rect);

private:
    explicit TextPainter(SDL_Renderer* renderer) : renderer_(renderer) {}

    using FontKey = std::pair<int, bool>;
    using TextKey = std::tuple<std::string, int, bool, std::uint32_t>;
    struct Line {
        sdl::Texture texture;
        int width = 0;
        int height = 0;
    };

    // Null when the font cannot be had at that size: its lines then draw nothing.
    TTF_Font* font(int size, bool bold);
    const Line& line(const std::string& text, const Label& label);

    SDL_Renderer* renderer_;
    std::map<FontKey, sdl::Font> fonts_;
    std::map<TextKey, Line> lines_;
};

} // namespace tulvaro
