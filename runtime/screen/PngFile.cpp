/*
 * Converts a surface to plain RGB and has libpng's simplified interface write it in one call.
 */
#include "runtime/screen/PngFile.h"

#include "runtime/screen/SdlHandles.h"

#include <png.h>

#include <cstring>

namespace tulvaro {

Result<void> writePng(SDL_Surface& surface, const std::filesystem::path& path) {
    // This drops the alpha channel and puts the bytes in the red, green, blue order that
    // PNG_FORMAT_RGB expects.
    sdl::Surface rgb(SDL_ConvertSurfaceFormat(&surface, SDL_PIXELFORMAT_RGB24, 0));
    if (!rgb)
        return Error::unavailable(SDL_GetError());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rgb->w);
    image.height = static_cast<png_uint_32>(rgb->h);
    image.format = PNG_FORMAT_RGB;
    // The pitch is passed because SDL may pad rows: 5 pixels take 15 bytes but a row can be 16
    // long.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb->pixels, rgb->pitch, nullptr)) {
        Error error = Error::unavailable(image.message[0] ? image.message : "cannot write the file");
        png_image_free(&image);
        return error;
    }
    return {};
}

} // namespace tulvaro
