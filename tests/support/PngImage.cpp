/*
 * Decodes a whole PNG into one packed RGB buffer with libpng's simplified API, and reads pixels
 * from that buffer with bounds checks.
 */
#include "tests/support/PngImage.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace tulvaro::test {

PngImage::PngImage(const std::filesystem::path& path) {
    png_image image;
    // libpng requires the structure zeroed, with the version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    // The format must be set before the size is computed, since PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    rgb_.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without gaps, which the index in at() relies on.
    if (!png_image_finish_read(&image, nullptr, rgb_.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot read " + path.string() + ": " + image.message);
    }
}

PngImage::Pixel PngImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel off the picture");
    // In a picture 10 wide, pixel (2, 1) starts at (1 * 10 + 2) * 3 = 36.
    auto i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

// Throws if the rectangle leaves the picture.
std::vector<PngImage::Pixel> PngImage::region(int x, int y, int width, int height) const {
    std::vector<Pixel> pixels;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            pixels.push_back(at(column, row));
    return pixels;
}

} // namespace tulvaro::test
