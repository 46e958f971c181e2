/*
 * Turns the bytes of a movie file into a MovieDefinition, or an error saying what is wrong and
 * often where. parseSwf() wraps parseMovie(), which checks the header, brings the body to its
 * uncompressed form and hands it to BodyParser. Both decoders write through BoundedOutput and must
 * produce exactly the declared length, so the parser sees a body of known size. BodyParser then
 * moves one position forward through the body, checking the bytes left before each read. The first
 * error ends the parse, and the partly filled movie is dropped with it.
 */
#include "runtime/movie/SwfReader.h"

#include "runtime/base/Bytes.h"
#include "runtime/base/Result.h"
#include "runtime/movie/SwfFormat.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace tulvaro {
namespace {

using ByteSpan = std::span<const std::uint8_t>;

using swf::headerSize;
using swf::longTagLength;
using swf::lzmaHeaderSize;
using swf::lzmaPropertiesSize;

// Little-endian: the bytes 34 12 give 0x1234. Neither this nor readU32() checks bounds, so the
// caller must first know that the bytes are there.
std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t readU32(const std::uint8_t* p) {
    // Each byte is widened before it is shifted, since a top byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Where a decoder writes. It grows only as the decoder fills it, so a declared length that lies
// costs no memory, and stops one byte past the declared length: that byte is how an overlong body
// shows itself without being inflated further.
class BoundedOutput {
public:
    BoundedOutput(std::size_t expected, std::size_t compressedSize) : limit_(expected + 1) {
        // Starts at four times the compressed size but at least 64 KiB, never above the limit.
        // With 10,000 bytes in and 200,000 expected, the buffer is 65,536 bytes, then 131,072,
        // then 200,001.
        buffer_.resize(std::min(limit_, std::max<std::size_t>(compressedSize * 4, 64 * 1024)));
    }

    // False once the decoder has produced more than the declared length.
    bool makeRoom(std::size_t produced) {
        // After a true return room() is at least 1. The decoders rely on this: a call that makes
        // no progress can then only be short of input, not of output space.
        if (produced < buffer_.size())
            return true;
        // A full buffer at the limit holds expected + 1 bytes, so the body is already too long.
        if (buffer_.size() == limit_)
            return false;
        // Growing may move the buffer, so at() has to be asked again after each makeRoom().
        buffer_.resize(std::min(limit_, buffer_.size() * 2));
        return true;
    }
    std::uint8_t* at(std::size_t produced) { return buffer_.data() + produced; }
    std::size_t room(std::size_t produced) const { return buffer_.size() - produced; }
    Bytes take(std::size_t produced) {
        // Cuts off the unused tail, including the spare byte. The buffer is moved out, so this is
        // the last call on the object.
        buffer_.resize(produced);
        return std::move(buffer_);
    }

private:
    std::size_t limit_;
    Bytes buffer_;
};

// Both lengths count the header, as the length field in the file does, so callers add headerSize
// to body sizes.
std::string lengthMismatch(std::size_t declared, std::size_t actual) {
    return "declared length " + std::to_string(declared) + " does not match the actual length " +
           std::to_string(actual);
}

// For a body whose decoding was stopped at the limit: its real length was never found out, so none
// is given.
std::string overlong(std::size_t declared) {
    return "declared length " + std::to_string(declared) +
           " does not match the actual length, which is longer";
}

Result<Bytes> inflateBody(ByteSpan in, std::size_t expected) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return Error::malformed("zlib could not start");
    }
    // Created only once inflateInit() has succeeded; it ends the stream on every way out, also
    // when growing the output throws.
    std::unique_ptr<z_stream, decltype(&inflateEnd)> ending(&stream, &inflateEnd);
    BoundedOutput out(expected, in.size());
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    for (;;) {
        // total_out counts all bytes written so far, so it serves as the write position as well.
        // This check comes before each inflate() call, which therefore always has space to write
        // to.
        if (!out.makeRoom(stream.total_out)) {
            return Error::malformed(overlong(headerSize + expected));
        }
        stream.next_out = out.at(stream.total_out);
        stream.avail_out = static_cast<uInt>(out.room(stream.total_out));
        int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
            break;
        // Output space was just ensured, so no progress means that the input is used up before the
        // stream's end.
        if (rc == Z_BUF_ERROR) {
            return Error::malformed("zlib body ends before its compressed stream does");
        }
        // Also catches a stream that asks for a preset dictionary; zlib sets no message for that,
        // hence the fallback text.
        if (rc != Z_OK) {
            return Error::malformed(std::string("zlib body is corrupt: ") +
                                    (stream.msg ? stream.msg : "no detail"));
        }
    }
    // Catches a body that is too short, and one that ended exactly on the spare byte, which
    // makeRoom() never got to refuse.
    if (stream.total_out != expected) {
        return Error::malformed(lengthMismatch(headerSize + expected, headerSize + stream.total_out));
    }
    return out.take(stream.total_out);
}

Result<Bytes> decodeLzmaBody(ByteSpan properties, ByteSpan in, std::size_t expected) {
    // liblzma takes a filter chain as an array closed by LZMA_VLI_UNKNOWN. Decoding the properties
    // fills in the options of the first entry.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties.data(), properties.size()) != LZMA_OK) {
        return Error::malformed("lzma properties are invalid");
    }
    // Decoded with no allocator given, so the C heap owns them.
    std::unique_ptr<lzma_options_lzma, decltype(&std::free)> options(
        static_cast<lzma_options_lzma*>(filters[0].options), &std::free);
    // The dictionary is allocated whole up front, yet nothing beyond the output can be referenced:
    // capping it keeps a hostile dictionary size from costing gigabytes.
    options->dict_size = static_cast<std::uint32_t>(
        std::min<std::size_t>(options->dict_size, std::max<std::size_t>(expected, LZMA_DICT_SIZE_MIN)));

    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        return Error::malformed("lzma decoder could not start");
    }
    // Declared after the options, so the decoder is ended before they are freed.
    std::unique_ptr<lzma_stream, decltype(&lzma_end)> ending(&stream, &lzma_end);
    BoundedOutput out(expected, in.size());
    stream.next_in = in.data();
    stream.avail_in = in.size();
    for (;;) {
        // The same loop as in inflateBody(): make room, decode into it, and stop at the end of the
        // stream or at the first error.
        if (!out.makeRoom(stream.total_out)) {
            return Error::malformed(overlong(headerSize + expected));
        }
        stream.next_out = out.at(stream.total_out);
        stream.avail_out = out.room(stream.total_out);
        // Without a known size the stream must close with its end marker, which is what tells a
        // complete body from a cut one.
        lzma_ret rc = lzma_code(&stream, LZMA_FINISH);
        if (rc == LZMA_STREAM_END)
            break;
        if (rc == LZMA_BUF_ERROR) {
            return Error::malformed("lzma body ends before its compressed stream does");
        }
        if (rc != LZMA_OK) {
            return Error::malformed("lzma body is corrupt (liblzma error " + std::to_string(rc) + ")");
        }
    }
    // As for zlib, reaching the end of the stream is not enough: the size has to match too.
    if (stream.total_out != expected) {
        return Error::malformed(lengthMismatch(headerSize + expected, headerSize + stream.total_out));
    }
    return out.take(stream.total_out);
}

// Reads the rectangle, rate, frame count and tags of an uncompressed body. Offsets in messages
// are those of the uncompressed file.
class BodyParser {
public:
    BodyParser(ByteSpan body, MovieDefinition& movie) : body_(body), movie_(movie) {}

    // The order is fixed: the rectangle's size varies, and only reading it tells where the rate
    // and count start, and after them the tags.
    Result<void> parse() {
        TRY(readFrameSize());
        TRY(readRateAndCount());
        return readTags();
    }

private:
    // Body positions start after the header, so position 0 is reported as offset 8.
    std::size_t offset(std::size_t bodyPosition) const { return headerSize + bodyPosition; }

    Result<void> readFrameSize() {
        if (body_.empty()) {
            return Error::malformed("frame-size rectangle runs past the end");
        }
        // The top five bits of the first byte give the width of each of the four fields that
        // follow, 0 to 31 bits.
        int nbits = body_[0] >> 3;
        // Rounded up to whole bytes: with 15-bit fields, 5 + 60 = 65 bits take (65 + 7) / 8 = 9
        // bytes.
        std::size_t bytes = (5 + 4 * static_cast<std::size_t>(nbits) + 7) / 8;
        if (bytes > body_.size()) {
            return Error::malformed("frame-size rectangle of " + std::to_string(nbits) +
                                    "-bit fields runs past the end");
        }
        // The fields are packed from the highest bit down and start right after the five width
        // bits. Each call of field() continues where the one before stopped.
        std::size_t bit = 5;
        auto field = [&] {
            std::int64_t value = 0;
            for (int i = 0; i < nbits; ++i, ++bit)
                value = value << 1 | ((body_[bit / 8] >> (7 - bit % 8)) & 1);
            // The top bit is the sign. In four bits, 1101 reads as 13 and becomes 13 - 16 = -3.
            // With a width of 0 the value stays 0, and the test avoids a shift by -1.
            if (nbits > 0 && (value >> (nbits - 1)) != 0)
                value -= std::int64_t{1} << nbits;
            return value;
        };
        // The calls must stay in this order, which is the order of the fields in the file.
        std::int64_t xmin = field(), xmax = field(), ymin = field(), ymax = field();
        // Each value lies within 31 signed bits, so every difference fits an int.
        movie_.widthTwips = static_cast<int>(xmax - xmin);
        movie_.heightTwips = static_cast<int>(ymax - ymin);
        position_ = bytes;
        return {};
    }

    Result<void> readRateAndCount() {
        // readFrameSize() left the position at or before the end, so the subtraction cannot wrap.
        if (body_.size() - position_ < 4) {
            return Error::malformed("header runs past the end after the frame-size rectangle");
        }
        const std::uint8_t* p = body_.data() + position_;
        // Fixed point with the fraction in the first byte: the bytes 80 18 give 24 + 128 / 256 =
        // 24.5.
        movie_.frameRate = p[1] + p[0] / 256.0;
        // A count of 0 becomes 1, which keeps the minimum that MovieDefinition promises.
        movie_.frameCount = std::max(1, static_cast<int>(readU16(p + 2)));
        position_ += 4;
        return {};
    }

    Result<void> readTags() {
        // A body that ends right after a whole tag is accepted without an end tag.
        while (position_ < body_.size()) {
            std::size_t start = position_;
            if (body_.size() - position_ < 2) {
                return Error::malformed("tag header at offset " + std::to_string(offset(start)) +
                                        " runs past the end");
            }
            std::uint16_t codeAndLength = readU16(body_.data() + position_);
            position_ += 2;
            // The upper ten bits are the code and the lower six the length: 0x0AC6 is tag 43 with
            // 6 bytes.
            int code = codeAndLength >> 6;
            std::uint32_t length = codeAndLength & longTagLength;
            if (length == longTagLength) {
                if (body_.size() - position_ < 4) {
                    return Error::malformed("long tag header at offset " + std::to_string(offset(start)) +
                                            " runs past the end");
                }
                // Replaces the 63, which only announced the long form; the long length may itself
                // be below 63.
                length = readU32(body_.data() + position_);
                position_ += 4;
            }
            // Compared with what is left rather than added to the position, so a huge length
            // cannot overflow the sum.
            if (length > body_.size() - position_) {
                return Error::malformed("tag " + std::to_string(code) + " at offset " +
                                        std::to_string(offset(start)) + ": its length " +
                                        std::to_string(length) + " runs past the end");
            }
            ByteSpan tag = body_.subspan(position_, length);
            // Moves past the whole tag before it is read, so the next tag is found however little
            // of this one readTag() uses.
            position_ += length;
            // Whatever follows the end tag is not looked at.
            if (code == swf::tagEnd)
                return {};
            TRY(readTag(code, tag, offset(start)));
        }
        return {};
    }

    Result<void> readTag(int code, ByteSpan tag, std::size_t tagOffset) {
        switch (code) {
        case swf::tagShowFrame:
            // Counts closed frames, so after two of these a label goes to frame 3.
            ++framesShown_;
            return {};
        case swf::tagFrameLabel: {
            std::optional<std::string> label = readString(tag, 0);
            if (!label) {
                return Error::malformed("frame label at offset " + std::to_string(tagOffset) +
                                        " has no terminating NUL inside its tag");
            }
            // A label names the frame being built, which the next ShowFrame closes.
            movie_.labels.emplace(framesShown_ + 1, std::move(*label));
            return {};
        }
        case swf::tagSymbolClass:
            return readSymbolClass(tag, tagOffset);
        // Other tags are skipped unread; their length has already been checked.
        default:
            return {};
        }
    }

    Result<void> readSymbolClass(ByteSpan tag, std::size_t tagOffset) {
        std::string where = "symbol class tag at offset " + std::to_string(tagOffset);
        if (tag.size() < 2) {
            return Error::malformed(where + ": its count runs past the end of the tag");
        }
        int count = readU16(tag.data());
        std::size_t at = 2;
        for (int i = 0; i < count; ++i) {
            std::optional<std::string> name;
            // `at` never passes the end of the tag, since each entry ends with a NUL found inside
            // it, so the subtraction cannot wrap. Two bytes left means an id with an empty rest,
            // in which readString() finds no NUL.
            if (tag.size() - at >= 2)
                name = readString(tag, at + 2);
            if (!name) {
                return Error::malformed(where + ": entry " + std::to_string(i + 1) + " of " +
                                        std::to_string(count) + " runs past the end of the tag");
            }
            int id = readU16(tag.data() + at);
            // Id, name and its NUL: an entry named "Main" at 2 takes 2 + 4 + 1 bytes, so the next
            // one starts at 9.
            at += 2 + name->size() + 1;
            // When an id comes up again, the later name replaces the earlier one, for the document
            // class as well.
            if (id == 0)
                movie_.documentClass = std::move(*name);
            else
                movie_.symbolClasses[id] = std::move(*name);
        }
        return {};
    }

    // The NUL-terminated string at `at`, if its NUL lies inside `tag`.
    static std::optional<std::string> readString(ByteSpan tag, std::size_t at) {
        // `at` may equal the tag's size, which gives an empty search and no string, but must not
        // exceed it.
        auto begin = tag.begin() + static_cast<std::ptrdiff_t>(at);
        auto nul = std::find(begin, tag.end(), std::uint8_t{0});
        if (nul == tag.end())
            return std::nullopt;
        return std::string(begin, nul);
    }

    ByteSpan body_;
    MovieDefinition& movie_;
    std::size_t position_ = 0;
    int framesShown_ = 0;
};

Result<MovieDefinition> parseMovie(ByteSpan bytes) {
    // Has to come first: the signature, version and length below are read without further checks.
    if (bytes.size() < headerSize) {
        return Error::malformed("file of " + std::to_string(bytes.size()) +
                                " bytes is shorter than its header");
    }
    if (bytes.size() > kMaxMovieBytes) {
        return Error::malformed("file of " + std::to_string(bytes.size()) +
                                " bytes is larger than the maximum");
    }
    std::string signature(bytes.begin(), bytes.begin() + 3);
    // The length of the whole file once uncompressed, header included, whichever signature it has.
    std::size_t declared = readU32(bytes.data() + 4);
    if (signature != swf::plainSignature && signature != swf::zlibSignature &&
        signature != swf::lzmaSignature) {
        return Error::malformed("unknown signature");
    }
    // The lower bound keeps the subtraction below from wrapping; the upper one limits what a small
    // compressed file may unpack to.
    if (declared < headerSize || declared > kMaxMovieBytes) {
        return Error::malformed("declared length " + std::to_string(declared) + " is out of range");
    }
    std::size_t expected = declared - headerSize;

    // Owns the decoded bytes that `body` only points into, so it must live until the parser is
    // done.
    Bytes inflated;
    ByteSpan body;
    if (signature == swf::plainSignature) {
        // Nothing is decoded here, so the file itself must have the declared length, with no bytes
        // missing or left over.
        if (bytes.size() != declared) {
            return Error::malformed(lengthMismatch(declared, bytes.size()));
        }
        body = bytes.subspan(headerSize);
    } else {
        if (signature == swf::zlibSignature) {
            inflated = TRY(inflateBody(bytes.subspan(headerSize), expected));
        } else {
            if (bytes.size() < lzmaHeaderSize) {
                return Error::malformed("file of " + std::to_string(bytes.size()) +
                                        " bytes is shorter than its header");
            }
            // The LZMA header holds the compressed length at 8 and the properties at 12; the data
            // starts at 17. A file of 117 bytes can thus declare at most 100 compressed bytes.
            std::size_t compressed = readU32(bytes.data() + headerSize);
            if (compressed > bytes.size() - lzmaHeaderSize) {
                return Error::malformed("compressed length " + std::to_string(compressed) +
                                        " runs past the end");
            }
            inflated = TRY(decodeLzmaBody(bytes.subspan(headerSize + 4, lzmaPropertiesSize),
                                          bytes.subspan(lzmaHeaderSize, compressed), expected));
        }
        body = inflated;
    }

    MovieDefinition movie;
    movie.version = bytes[3];
    TRY(BodyParser(body, movie).parse());
    return movie;
}

} // namespace

Result<MovieDefinition> parseSwf(std::span<const std::uint8_t> bytes) {
    // Inflating a compressed body takes memory up to its declared length, which may not be there.
    try {
        // Growing the output throws when memory runs out; by the time that is caught here, the
        // decoders have released their state.
        return parseMovie(bytes);
    } catch (const std::bad_alloc&) {
        return ErrorCode::NoMemory;
    }
}

} // namespace tulvaro
