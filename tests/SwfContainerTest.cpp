/*
 * Checks that `parseSwf` reads back what `writeSwf` produces and refuses broken files with a
 * telling message. Small builders assemble files byte by byte: `tag` and `longTag` make tags,
 * `body` puts a movie header before them and `fws` adds the file header. Files from `sampleSpec`
 * serve the round trip in three compressions, and the malformed cases patch such files or builder
 * output. The last test cuts files at every length short of the whole and expects an error.
 */
#include "host/authoring/SwfWriter.h"
#include "runtime/movie/SwfReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tulvaro;
using ::testing::HasSubstr;

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Low byte first, as SWF stores its integers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
Bytes u16(unsigned value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes u32(std::uint32_t value) {
    return concat({u16(value & 0xffff), u16(value >> 16)});
}

Bytes text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// The code takes the upper ten bits of the header and the length the lower six. The payload must
// stay under 63 bytes, because 0x3f announces the long form and a larger size would spill into the
// code. Code 43 with 5 bytes gives 43 * 64 + 5 = 2757, stored as C5 0A.
Bytes tag(int code, const Bytes& payload) {
    return concat({u16(static_cast<unsigned>(code) << 6 | static_cast<unsigned>(payload.size())), payload});
}

// The six length bits are all set and the real length follows in 32 bits. This form is also valid
// for payloads that would fit the short one.
Bytes longTag(int code, const Bytes& payload) {
    return concat({u16(static_cast<unsigned>(code) << 6 | 0x3f),
                   u32(static_cast<std::uint32_t>(payload.size())), payload});
}

// An uncompressed file around `body`, with its declared length right.
Bytes fws(const Bytes& body) {
    // The declared length counts the whole file, including the 8 bytes of signature, version and
    // the length field itself.
    return concat({{'F', 'W', 'S', 10}, u32(static_cast<std::uint32_t>(8 + body.size())), body});
}

// A body with an empty rectangle (nbits 0), 24 frames per second and `frameCount` in its header.
Bytes body(unsigned frameCount, std::initializer_list<Bytes> tags) {
    // These fields take 1 + 2 + 2 = 5 bytes, so after the 8-byte file header the first tag starts
    // at offset 13, the offset that the malformed cases expect in their messages.
    return concat({Bytes{0x00, 0x00, 24}, u16(frameCount), concat(tags)});
}

const Bytes kShowFrame = tag(1, {});
const Bytes kEnd = tag(0, {});

void setDeclaredLength(Bytes& file, std::uint32_t length) {
    // Overwrites bytes 4 to 7 in place, so the file must be at least 8 bytes long.
    Bytes field = u32(length);
    std::copy(field.begin(), field.end(), file.begin() + 4);
}

SwfSpec sampleSpec(SwfCompression compression) {
    SwfSpec spec;
    spec.version = 9;
    spec.frameCount = 6;
    spec.frameRate = 12.5;
    spec.widthTwips = 640 * 20;
    spec.heightTwips = 480 * 20;
    // Two labels share frame 3, so the round trip shows that neither replaces the other and that
    // their order is kept.
    spec.labels = {{1, "intro"}, {3, "first"}, {3, "second"}, {6, "last"}};
    spec.documentClass = "Main";
    // Padding that is itself a run of well-formed label tags: read instead of skipped, it would
    // add labels.
    for (int i = 0; i < 20000; ++i) {
        Bytes bogus = tag(43, text("bogus" + std::to_string(i)));
        spec.padding.insert(spec.padding.end(), bogus.begin(), bogus.end());
    }
    spec.compression = compression;
    return spec;
}

class SwfRoundTrip : public ::testing::TestWithParam<SwfCompression> {};

TEST_P(SwfRoundTrip, ReadsBackWhatWasWritten) {
    SwfSpec spec = sampleSpec(GetParam());
    Bytes file = writeSwf(spec);
    const char* signature = GetParam() == SwfCompression::Zlib   ? "CWS"
                            : GetParam() == SwfCompression::Lzma ? "ZWS"
                                                                 : "FWS";
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), signature);
    // The padding alone is far larger than half its size, so a file below that bound cannot hold
    // it uncompressed.
    if (GetParam() != SwfCompression::None) {
        EXPECT_LT(file.size(), spec.padding.size() / 2) << "the body should have been compressed";
    }

    Result<MovieDefinition> movie = parseSwf(file);
    ASSERT_TRUE(movie) << movie.error().message();
    EXPECT_EQ(movie->version, 9);
    EXPECT_EQ(movie->frameCount, 6);
    EXPECT_DOUBLE_EQ(movie->frameRate, 12.5);
    EXPECT_EQ(movie->widthTwips, 12800);
    EXPECT_EQ(movie->heightTwips, 9600);
    EXPECT_EQ(std::vector(movie->labels.begin(), movie->labels.end()),
              std::vector(spec.labels.begin(), spec.labels.end()));
    EXPECT_EQ(movie->documentClass, "Main");
    EXPECT_TRUE(movie->symbolClasses.empty());
}

INSTANTIATE_TEST_SUITE_P(AllCompressions, SwfRoundTrip,
                         ::testing::Values(SwfCompression::None, SwfCompression::Zlib, SwfCompression::Lzma),
                         [](const auto& info) {
                             return info.param == SwfCompression::Zlib   ? "Zlib"
                                    : info.param == SwfCompression::Lzma ? "Lzma"
                                                                         : "None";
                         });

TEST(SwfReader, TrustsTheHeaderFrameCountButNeverBelowOne) {
    Result<MovieDefinition> noFrames = parseSwf(fws(body(0, {kEnd})));
    ASSERT_TRUE(noFrames);
    // A header count of zero is raised to one, so a movie has at least one frame.
    EXPECT_EQ(noFrames->frameCount, 1);

    // Five ShowFrames under a header that says two; and no End tag at all.
    Result<MovieDefinition> more = parseSwf(
        fws(body(2, {kShowFrame, kShowFrame, kShowFrame, kShowFrame, tag(43, text("late")), kShowFrame})));
    ASSERT_TRUE(more);
    // Four ShowFrame tags come before the label, which puts it on frame 5. It is kept there
    // although the header's count of 2 stands.
    EXPECT_EQ(more->frameCount, 2);
    EXPECT_EQ(more->labels, (std::multimap<int, std::string>{{5, "late"}}));
}

TEST(SwfReader, ReadsSignedRectangleAndAllSymbolClasses) {
    // nbits 9: xmin -100, xmax 100, ymin -50, ymax 250.
    Bytes rect{0x4e, 0x70, 0xc9, 0xce, 0x7d, 0x00};
    // The entry with id 0 names the document class and stays out of `symbolClasses`; the other ids
    // become its keys.
    Bytes symbols = concat({u16(2), u16(7), text("Button"), u16(0), text("Doc")});
    Bytes more = concat({u16(1), u16(9), text("Slider")});
    // The rate is 8.8 fixed point with the fraction first: 0x80 and 29 give 29 + 128/256 = 29.5.
    // The second symbol tag adds to the first, and the two bytes after the End tag are ignored.
    Result<MovieDefinition> movie =
        parseSwf(fws(concat({rect, Bytes{0x80, 29}, u16(1), tag(76, symbols), longTag(76, more), kShowFrame,
                             kEnd, Bytes{0xde, 0xad}})));
    ASSERT_TRUE(movie);
    // Width is 100 - (-100) = 200 and height 250 - (-50) = 300, which comes out right only if the
    // fields are sign-extended.
    EXPECT_EQ(movie->widthTwips, 200);
    EXPECT_EQ(movie->heightTwips, 300);
    EXPECT_DOUBLE_EQ(movie->frameRate, 29.5);
    EXPECT_EQ(movie->documentClass, "Doc");
    EXPECT_EQ(movie->symbolClasses, (std::map<int, std::string>{{7, "Button"}, {9, "Slider"}}));
}

struct MalformedCase {
    const char* name;
    Bytes file;
    const char* reason;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MalformedCase> malformedCases() {
    Bytes zlib = writeSwf(sampleSpec(SwfCompression::Zlib));
    Bytes lzma = writeSwf(sampleSpec(SwfCompression::Lzma));
    // `file` is taken by value, so each case changes its own copy and `zlib`, `lzma` and `plain`
    // stay intact for the others.
    auto patched = [](Bytes file, auto change) {
        change(file);
        return file;
    };
    auto declared = [](std::uint32_t length) { return [=](Bytes& f) { setDeclaredLength(f, length); }; };
    auto byteAt = [](std::size_t at, std::uint8_t value) { return [=](Bytes& f) { f[at] = value; }; };
    Bytes plain = fws(body(1, {kShowFrame, kEnd}));
    auto lengthOf = [](const Bytes& f) {
        return static_cast<std::uint32_t>(f[4] | f[5] << 8 | f[6] << 16 | f[7] << 24);
    };

    // The patched offsets follow the container layouts. After the 8-byte header, a zlib file has
    // its stream at byte 8; an LZMA file has a compressed length in bytes 8 to 11, properties in
    // 12 to 16 and its stream from 17. The rectangle case starts with 0xf8, whose top five bits
    // announce 31-bit fields: 5 + 4 * 31 = 129 bits need 17 bytes, and only 7 are there. Offset 15
    // is the first tag's 13 plus a 2-byte ShowFrame.
    return {
        {"TruncatedHeader", {'F', 'W', 'S', 10, 8, 0}, "shorter than its header"},
        {"TruncatedLzmaHeader", Bytes(lzma.begin(), lzma.begin() + 12), "shorter than its header"},
        {"BadSignature", patched(plain, byteAt(0, 'X')), "unknown signature"},
        {"DeclaredLengthLonger", patched(plain, declared(static_cast<std::uint32_t>(plain.size() + 1))),
         "does not match"},
        {"DeclaredLengthBeyondMaximum", patched(zlib, declared(0xffffffff)), "out of range"},
        {"ZlibDeclaredLengthShorter", patched(zlib, declared(lengthOf(zlib) - 1)), "does not match"},
        {"ZlibDeclaredLengthLonger", patched(zlib, declared(lengthOf(zlib) + 1)), "does not match"},
        {"ZlibDeclaredLengthFarLonger", patched(zlib, declared(1u << 30)), "does not match"},
        {"ZlibDeclaredLengthFarShorter", patched(zlib, declared(100)), "does not match"},
        {"LzmaDeclaredLengthShorter", patched(lzma, declared(lengthOf(lzma) - 1)), "does not match"},
        {"LzmaDeclaredLengthLonger", patched(lzma, declared(1u << 30)), "does not match"},
        {"CorruptZlibBody", patched(zlib, byteAt(8, 0xff)), "zlib body is corrupt"},
        {"CorruptLzmaBody", patched(lzma, byteAt(17, 0xff)), "lzma body is corrupt"},
        {"InvalidLzmaProperties", patched(lzma, byteAt(12, 0xff)), "lzma properties are invalid"},
        {"LzmaCompressedLengthPastEnd", patched(lzma, [](Bytes& f) { f[11] = 0x7f; }), "compressed length"},
        {"EmptyBody", fws({}), "rectangle runs past the end"},
        {"RectangleBitsPastEnd", fws({0xf8, 0, 0, 0, 0, 0, 0}),
         "rectangle of 31-bit fields runs past the end"},
        {"RateAndCountPastEnd", fws({0x00, 0x00, 24, 1}), "header runs past the end"},
        {"TagHeaderPastEnd", fws(concat({body(1, {kShowFrame}), Bytes{0x40}})), "tag header at offset 15"},
        {"TagPastEnd", fws(concat({body(1, {}), u16(43 << 6 | 10), text("ab")})), "tag 43 at offset 13"},
        // Three bytes remain: a bound that is off by one lets this tag through.
        {"TagOneBytePastEnd", fws(concat({body(1, {}), u16(43 << 6 | 4), text("ab")})),
         "tag 43 at offset 13: its length 4 runs past the end"},
        {"LongTagHeaderPastEnd", fws(concat({body(1, {}), u16(43 << 6 | 0x3f), u16(3)})), "long tag header"},
        {"LongTagLengthPastEnd", fws(concat({body(1, {}), u16(77 << 6 | 0x3f), u32(1000), Bytes(20, 'x')})),
         "its length 1000 runs past the end"},
        // The label's NUL only comes in the next tag.
        {"UnterminatedLabel", fws(body(1, {tag(43, {'a', 'b'}), tag(43, text("c")), kShowFrame})),
         "no terminating NUL"},
        {"SymbolClassCountPastEnd",
         fws(body(1, {tag(76, concat({u16(2), u16(3), text("One")})), kShowFrame})),
         "entry 2 of 2 runs past the end"},
        {"SymbolClassIdPastEnd", fws(body(1, {tag(76, concat({u16(1), Bytes{3}})), kShowFrame})),
         "entry 1 of 1"},
        {"UnterminatedSymbolClassName",
         fws(body(1, {tag(76, concat({u16(1), u16(3), Bytes{'X'}})), tag(43, text("y"))})), "entry 1 of 1"},
        {"SymbolClassWithoutCount", fws(body(1, {tag(76, {1})})), "count runs past the end"},
    };
}

class SwfMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(SwfMalformed, IsRejectedWithItsReason) {
    Result<MovieDefinition> movie = parseSwf(GetParam().file);
    ASSERT_FALSE(movie);
    // Matching the reason and not just the failure shows that the intended check refused the file,
    // not an earlier one that happened to trip.
    EXPECT_THAT(movie.error().message(), HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Cases, SwfMalformed, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SwfReader, EveryTruncationIsRejectedWithoutReadingPastIt) {
    for (SwfCompression compression : {SwfCompression::None, SwfCompression::Zlib, SwfCompression::Lzma}) {
        SwfSpec spec = sampleSpec(compression);
        // The padding is cut down because the loop below parses the file once or twice for each of
        // its lengths.
        spec.padding.resize(100);
        Bytes file = writeSwf(spec);
        // The whole file must parse first; otherwise the failures below would prove nothing about
        // the cuts.
        ASSERT_TRUE(parseSwf(file));
        for (std::size_t size = 0; size < file.size(); ++size) {
            // A buffer of exactly the cut size, so that the sanitizer sees any read past it.
            Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            Result<MovieDefinition> movie = parseSwf(cut);
            ASSERT_FALSE(movie) << "cut at " << size;
            EXPECT_FALSE(movie.error().message().empty()) << "cut at " << size;
            if (compression != SwfCompression::None)
                continue;
            // With the declared length made to agree, the cut reaches the tag reader itself.
            if (size >= 8)
                setDeclaredLength(cut, static_cast<std::uint32_t>(size));
            // Success is allowed here: a file may lack its End tag, so a cut between two tags with
            // a matching length is a valid movie. Only a refusal is checked, for having a message.
            if (Result<MovieDefinition> agreed = parseSwf(cut); !agreed) {
                EXPECT_FALSE(agreed.error().message().empty()) << "cut at " << size;
            }
        }
    }
}

} // namespace
