/*
 * Gives SDL and SDL_ttf objects unique_ptr owners through one deleter, whose overloads pick the
 * matching destroy call. Order still matters to users: a texture must go before its renderer, and
 * a renderer before the window or surface it draws on, so declare the handles in the opposite
 * order.
 */
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

namespace tulvaro::sdl {

// Owning handles of SDL objects: each is destroyed with its handle.
struct Deleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using Window = std::unique_ptr<SDL_Window, Deleter>;
using Renderer = std::unique_ptr<SDL_Renderer, Deleter>;
using Texture = std::unique_ptr<SDL_Texture, Deleter>;
using Surface = std::unique_ptr<SDL_Surface, Deleter>;
using Font = std::unique_ptr<TTF_Font, Deleter>;

} // namespace tulvaro::sdl
