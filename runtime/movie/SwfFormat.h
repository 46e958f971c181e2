#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The layout of a packaged movie's container, which the reader and the tools' writer share.
namespace tulvaro::swf {

// Uncompressed, zlib and LZMA bodies.
inline constexpr std::string_view plainSignature = "FWS";
inline constexpr std::string_view zlibSignature = "CWS";
inline constexpr std::string_view lzmaSignature = "ZWS";

// Signature, version and the declared length, the only part that is never compressed.
inline constexpr std::size_t headerSize = 8;
// "ZWS" adds the compressed length and the LZMA properties to the plain header.
inline constexpr std::size_t lzmaPropertiesSize = 5;
inline constexpr std::size_t lzmaHeaderSize = headerSize + 4 + lzmaPropertiesSize;

// A tag's code and length share 16 bits; the short length 63 announces a 32-bit length after them.
inline constexpr std::uint32_t longTagLength = 0x3f;

inline constexpr int tagEnd = 0;
inline constexpr int tagShowFrame = 1;
inline constexpr int tagFrameLabel = 43;
inline constexpr int tagSymbolClass = 76;
// No tag uses this code, so every reader skips it: the writer's padding.
inline constexpr int tagUnused = 1023;

} // namespace tulvaro::swf
