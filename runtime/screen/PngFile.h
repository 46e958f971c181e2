#pragma once

#include "runtime/base/Result.h"

#include <SDL.h>

#include <filesystem>
#include <string>

namespace tulvaro {

// Writes the surface to a PNG file, opaque, with nothing in it but the pixels (no time, no
// text chunks), so that the same pixels always give the same bytes. An error says why the file
// cannot be written.
Result<void> writePng(SDL_Surface& surface, const std::filesystem::path& path);

} // namespace tulvaro
