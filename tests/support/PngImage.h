#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tulvaro::test {

// A PNG file read back as 8-bit RGB pixels, for probing what a screenshot shows.
class PngImage {
public:
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Pixel&) const = default;
    };

    // Fails (std::runtime_error) when the file is no PNG picture.
    explicit PngImage(const std::filesystem::path& path);

    int width() const { return width_; }
    int height() const { return height_; }
    Pixel at(int x, int y) const;
    // The pixels of a rectangle, row by row, so that two pictures of one region compare.
    std::vector<Pixel> region(int x, int y, int width, int height) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

} // namespace tulvaro::test
