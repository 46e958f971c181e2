#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

namespace tulvaro {

// Writes the surface to a PNG file, opaque, with nothing in it but the pixels (no time, no
// text chunks), so that the same pixels always give the same bytes. Returns false and says why
// in error when the file cannot be written.
bool writePng(SDL_Surface& surface, const std::filesystem::path& path, std::string& error);

} // namespace tulvaro
