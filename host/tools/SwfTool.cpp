// Writes sample movies and shows what a movie file holds:
//   SwfTool write OUT --frames N [--label FRAME:NAME]... [--class NAME] [--rate R]
//                     [--compress none|zlib|lzma] [--pad BYTES] [--seed TEXT]
//   SwfTool info FILE
#include "host/ParseNumber.h"
#include "host/authoring/PseudoRandomBytes.h"
#include "host/authoring/SwfWriter.h"
#include "host/tools/Subcommands.h"
#include "runtime/movie/SwfReader.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace tulvaro;

namespace {

// Builds a movie file from command-line options, or parses an existing one and prints its fields
// as text. Control goes from main through runSubcommand to write or info, which gets only the
// arguments after the command name. Writing collects the options in a SwfSpec, turns it into bytes
// with writeSwf and saves them; reading takes the opposite path through parseSwf. The two share no
// state, and both report errors through fail.
constexpr const char* kUsage = "usage: SwfTool write OUT --frames N [--label FRAME:NAME]... [--class NAME] "
                               "[--rate R] [--compress none|zlib|lzma] [--pad BYTES] [--seed TEXT]\n"
                               "       SwfTool info FILE\n";

// Returns 1 so that a caller can report and leave in one statement; a missing or unknown command
// ends with 2 instead, from runSubcommand.
int fail(const std::string& message) {
    std::cerr << "SwfTool: " << message << '\n';
    return 1;
}

// The first argument is taken as the output path whatever it looks like. The file is opened only
// after every option has passed, so a bad option leaves an existing file untouched.
int write(const std::vector<std::string>& args) {
    if (args.empty())
        return fail("write needs an output file\n" + std::string(kUsage));
    const std::string& outPath = args[0];
    SwfSpec spec;
    std::optional<int> frames;
    std::size_t padSize = 0;
    // Without --seed, the path as typed is the seed, so "a.swf" and "./a.swf" seed the padding
    // differently.
    std::string seed = outPath;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size())
            return fail(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--frames") {
            frames = host::parseNumber<int>(value);
            // The SWF header stores the frame count in 16 bits, hence the upper bound.
            if (!frames || *frames < 1 || *frames > 0xffff)
                return fail("--frames needs a count from 1 to 65535, not " + value);
            spec.frameCount = *frames;
        } else if (option == "--label") {
            auto colon = value.find(':');
            std::optional<int> frame = host::parseNumber<int>(value.substr(0, colon));
            // Without a colon, substr above takes the whole value, so "12" still parses as a
            // frame; the npos test must reject it before colon + 1 wraps to 0. Only the first
            // colon splits: "3:a:b" labels frame 3 "a:b".
            if (colon == std::string::npos || !frame || *frame < 1)
                return fail("--label needs FRAME:NAME, not " + value);
            spec.labels.emplace(*frame, value.substr(colon + 1));
        } else if (option == "--class") {
            spec.documentClass = value;
        } else if (option == "--rate") {
            std::optional<double> rate = host::parseNumber<double>(value);
            if (!rate || *rate < 0 || *rate >= 256)
                return fail("--rate needs frames per second below 256, not " + value);
            spec.frameRate = *rate;
        } else if (option == "--compress") {
            if (value == "none")
                spec.compression = SwfCompression::None;
            else if (value == "zlib")
                spec.compression = SwfCompression::Zlib;
            else if (value == "lzma")
                spec.compression = SwfCompression::Lzma;
            else
                return fail("--compress needs none, zlib or lzma, not " + value);
        } else if (option == "--pad") {
            std::optional<std::size_t> size = host::parseNumber<std::size_t>(value);
            if (!size || *size > kMaxMovieBytes / 2)
                return fail("--pad needs a byte count, not " + value);
            padSize = *size;
        } else if (option == "--seed") {
            seed = value;
        } else {
            return fail("unknown option " + option + "\n" + kUsage);
        }
    }
    if (!frames)
        return fail("write needs --frames");
    // Made after the loop, so --pad and --seed work in either order.
    spec.padding = pseudoRandomBytes(padSize, seed);

    Bytes bytes = writeSwf(spec);
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the one test below covers a failed open, write or flush.
    out.close();
    if (!out)
        return fail("cannot write " + outPath);
    return 0;
}

int info(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return fail(std::string("info needs one file\n") + kUsage);
    std::ifstream in(args[0], std::ios::binary);
    if (!in)
        return fail("cannot read " + args[0]);
    // Stream buffer iterators keep whitespace bytes, which formatted extraction would skip. The
    // extra parentheses stop this from declaring a function.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<MovieDefinition> movie = parseSwf(bytes);
    if (!movie)
        return fail(args[0] + ": " + movie.error().message());
    // A twip is a twentieth of a pixel: a width of 11000 means 550 pixels.
    std::cout << "version: " << movie->version << '\n'
              << "frames: " << movie->frameCount << '\n'
              << "rate: " << movie->frameRate << '\n'
              << "size: " << movie->widthTwips << " x " << movie->heightTwips << " twips\n";
    for (const auto& [frame, label] : movie->labels)
        std::cout << "label: " << frame << ' ' << label << '\n';
    std::cout << "document class: " << (movie->documentClass.empty() ? "(none)" : movie->documentClass)
              << '\n';
    for (const auto& [id, name] : movie->symbolClasses)
        std::cout << "symbol class: " << id << ' ' << name << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return runSubcommand(argc, argv, kUsage, {{"write", write}, {"info", info}});
}
