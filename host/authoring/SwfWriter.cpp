/*
 * Builds a movie file in memory from its description. body writes the part that may be compressed:
 * frame size, rate, frame count and then the tags in order. writeSwf puts the signature, version
 * and length in front of it and appends it plain, deflated or LZMA-encoded. The put helpers append
 * to the buffer they are given, and the two compressors throw std::runtime_error when their
 * library reports a failure.
 */
#include "host/authoring/SwfWriter.h"

#include "runtime/movie/SwfFormat.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tulvaro {
namespace {

// Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped, so callers bring the value into range beforehand.
void putU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, value & 0xffff);
    putU16(out, value >> 16);
}

void putString(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void putTag(Bytes& out, int code, const Bytes& payload) {
    // The short form holds lengths up to 62; 63 announces the long form.
    if (payload.size() < swf::longTagLength) {
        // The code takes the upper ten bits and the length the lower six. Code 43 with 5 bytes of
        // payload gives 0x0AC5, written as C5 0A.
        putU16(out, static_cast<std::uint32_t>(code) << 6 | static_cast<std::uint32_t>(payload.size()));
    } else {
        putU16(out, static_cast<std::uint32_t>(code) << 6 | swf::longTagLength);
        putU32(out, static_cast<std::uint32_t>(payload.size()));
    }
    out.insert(out.end(), payload.begin(), payload.end());
}

// Bits a signed field needs to hold `value`.
int signedBits(std::int64_t value) {
    // Counts the sign bit too: 0 needs one bit, 8000 needs 14 and 11000 needs 15, as 14 bits reach
    // only 8191.
    int bits = 1;
    while (value < -(std::int64_t{1} << (bits - 1)) || value >= (std::int64_t{1} << (bits - 1)))
        ++bits;
    return bits;
}

// Writes a rectangle as x minimum, x maximum, y minimum and y maximum, all in fields of one width
// that is itself given first in five bits. For 11000 by 8000 that is 5 + 4 * 15 = 65 bits, so nine
// bytes.
void putFrameSize(Bytes& out, int width, int height) {
    const std::int64_t values[4] = {0, width, 0, height};
    int nbits = std::max(signedBits(width), signedBits(height));
    std::uint64_t pending = 0;
    int pendingBits = 0;
    auto put = [&](std::uint64_t value, int bits) {
        // Highest bit first, across byte borders; a byte goes out as soon as it holds eight bits.
        for (int i = bits - 1; i >= 0; --i) {
            pending = pending << 1 | ((value >> i) & 1);
            if (++pendingBits == 8) {
                out.push_back(static_cast<std::uint8_t>(pending));
                pending = 0;
                pendingBits = 0;
            }
        }
    };
    put(static_cast<std::uint64_t>(nbits), 5);
    for (std::int64_t value : values)
        put(static_cast<std::uint64_t>(value), nbits);
    // The bits left over move to the top of the last byte, with zeros below them, so that what
    // follows starts on a whole byte.
    if (pendingBits > 0)
        out.push_back(static_cast<std::uint8_t>(pending << (8 - pendingBits)));
}

Bytes body(const SwfSpec& spec) {
    Bytes out;
    putFrameSize(out, spec.widthTwips, spec.heightTwips);
    // 8.8 fixed point: the low byte is the fraction.
    auto rate = static_cast<std::uint32_t>(std::lround(std::clamp(spec.frameRate, 0.0, 65535.0 / 256) * 256));
    putU16(out, rate);
    putU16(out, static_cast<std::uint32_t>(std::clamp(spec.frameCount, 0, 0xffff)));

    if (!spec.padding.empty())
        putTag(out, swf::tagUnused, spec.padding);
    if (spec.documentClass) {
        Bytes payload;
        // One entry, for character 0, which stands for the main timeline and so makes the class
        // the document class.
        putU16(payload, 1);
        putU16(payload, 0);
        putString(payload, *spec.documentClass);
        putTag(out, swf::tagSymbolClass, payload);
    }
    // A label belongs to the frame that the next ShowFrame tag ends, so frame - 1 of those tags
    // must come before it. This relies on the multimap giving labels in frame order. With three
    // frames and labels on 1 and 3 the tags run: label, show, show, label, show.
    int shown = 0;
    auto showFramesUntil = [&](int frame) {
        for (; shown < frame; ++shown)
            putTag(out, swf::tagShowFrame, {});
    };
    for (const auto& [frame, label] : spec.labels) {
        showFramesUntil(frame - 1);
        Bytes payload;
        putString(payload, label);
        putTag(out, swf::tagFrameLabel, payload);
    }
    // Labels past the frame count may already have called for more frames; max then keeps that
    // number and adds none.
    showFramesUntil(std::max(spec.frameCount, shown));
    putTag(out, swf::tagEnd, {});
    return out;
}

Bytes deflateBody(const Bytes& in) {
    // compressBound gives room for the worst case, so one call is enough. size goes in as the room
    // available and comes back as the length written.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the movie body");
    out.resize(size);
    return out;
}

// The LZMA properties bytes, then a raw LZMA1 stream closed by its end marker.
Bytes encodeLzmaBody(const Bytes& in) {
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma has no preset 6");
    // A dictionary larger than the body buys nothing and makes every reader allocate it.
    options.dict_size = std::max<std::uint32_t>(
        static_cast<std::uint32_t>(std::min<std::size_t>(in.size(), options.dict_size)), LZMA_DICT_SIZE_MIN);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    Bytes out(swf::lzmaPropertiesSize);
    if (lzma_properties_encode(&filters[0], out.data()) != LZMA_OK)
        throw std::runtime_error("lzma could not encode its properties");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma encoder could not start");
    // Room for half as much again as the input plus a fixed reserve, because lzma_code is called
    // just once and running out of space would count as failure.
    out.resize(out.size() + in.size() + in.size() / 2 + 4096);
    stream.next_in = in.data();
    stream.avail_in = in.size();
    stream.next_out = out.data() + swf::lzmaPropertiesSize;
    stream.avail_out = out.size() - swf::lzmaPropertiesSize;
    lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
    // The count is read before lzma_end, which runs before the result is checked so that the
    // encoder's memory is released on failure too.
    std::size_t written = stream.total_out;
    lzma_end(&stream);
    if (rc != LZMA_STREAM_END)
        throw std::runtime_error("lzma could not compress the movie body");
    out.resize(swf::lzmaPropertiesSize + written);
    return out;
}

} // namespace

Bytes writeSwf(const SwfSpec& spec) {
    Bytes uncompressed = body(spec);
    std::string_view signature = spec.compression == SwfCompression::Zlib   ? swf::zlibSignature
                                 : spec.compression == SwfCompression::Lzma ? swf::lzmaSignature
                                                                            : swf::plainSignature;
    Bytes out(signature.begin(), signature.end());
    out.push_back(static_cast<std::uint8_t>(std::clamp(spec.version, 0, 0xff)));
    // The length is that of the whole movie before compression, header included, in all three
    // forms.
    putU32(out, static_cast<std::uint32_t>(swf::headerSize + uncompressed.size()));
    switch (spec.compression) {
    case SwfCompression::None:
        out.insert(out.end(), uncompressed.begin(), uncompressed.end());
        break;
    case SwfCompression::Zlib: {
        Bytes deflated = deflateBody(uncompressed);
        out.insert(out.end(), deflated.begin(), deflated.end());
        break;
    }
    case SwfCompression::Lzma: {
        Bytes encoded = encodeLzmaBody(uncompressed);
        // Only the LZMA form has this second length: the compressed stream without the properties
        // bytes that precede it.
        putU32(out, static_cast<std::uint32_t>(encoded.size() - swf::lzmaPropertiesSize));
        out.insert(out.end(), encoded.begin(), encoded.end());
        break;
    }
    }
    return out;
}

} // namespace tulvaro
