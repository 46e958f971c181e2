#include "page/DigestManifest.h"
#include "page/EmbeddedDigests.h"
#include "runtime/base/Bytes.h"
#include "runtime/crypto/Sha256.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

using namespace tulvaro;

namespace {

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

const std::string emptyHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string abcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(toHex(sha256({})), emptyHex);
    EXPECT_EQ(toHex(sha256(bytesOf("abc"))), abcHex);
    // Longer than one 64-byte block, so the padding spans two.
    EXPECT_EQ(toHex(sha256(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, HexDecodingTakesExactly64HexDigits) {
    std::optional<Sha256Digest> decoded = sha256FromHex(abcHex);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, sha256(bytesOf("abc")));
    std::string upper = abcHex;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(sha256FromHex(upper), decoded);

    for (std::string bad : {abcHex.substr(1), abcHex + "0", std::string("g").append(abcHex, 1),
                            abcHex.substr(0, 63) + " ", std::string("")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sha256FromHex(bad));
    }
}

TEST(DigestManifest, AcceptsWhatSha256sumPrints) {
    const std::string text = "\n" + abcHex + "  High/Aqsa/Aqsaa_001.swf\n" + "  \t\n" + emptyHex +
                             " *Low/Aqsa/Aqsaa_001.swf\n" + emptyHex +
                             "  Low/City/City_012.swf"; // no final newline
    std::string error;
    std::optional<DigestManifest> manifest = DigestManifest::parse(text, error);
    ASSERT_TRUE(manifest) << error;

    MovieDigests both = manifest->lookup("Aqsa", "Aqsaa_001.swf");
    EXPECT_EQ(both.high, sha256FromHex(abcHex));
    EXPECT_EQ(both.low, sha256FromHex(emptyHex));
    MovieDigests lowOnly = manifest->lookup("City", "City_012.swf");
    EXPECT_FALSE(lowOnly.high);
    EXPECT_EQ(lowOnly.low, sha256FromHex(emptyHex));
    for (auto [folder, file] :
         {std::pair{"Aqsa", "Aqsaa_002.swf"}, {"City", "Aqsaa_001.swf"}, {"Aqsa", ""}}) {
        MovieDigests none = manifest->lookup(folder, file);
        EXPECT_FALSE(none.high || none.low) << folder << "/" << file;
    }
}

TEST(DigestManifest, MalformedLinesAreReportedWithTheirNumber) {
    const std::string good = abcHex + "  High/Aqsa/Aqsaa_001.swf\n\n";
    const std::string cases[] = {
        abcHex.substr(1) + "  High/Aqsa/Aqsaa_002.swf",                   // 63 digits
        abcHex + "0 High/Aqsa/Aqsaa_002.swf",                             // 65 digits
        std::string("z").append(abcHex, 1) + "  High/Aqsa/Aqsaa_002.swf", // not hex
        abcHex + " High/Aqsa/Aqsaa_002.swf",                              // one space
        abcHex + "\tHigh/Aqsa/Aqsaa_002.swf",                             // tab
        abcHex + "  Medium/Aqsa/Aqsaa_002.swf",                           // unknown quality
        abcHex + "  high/Aqsa/Aqsaa_002.swf",                             // qualities are capitalised
        abcHex + "  High/Aqsaa_002.swf",                                  // no folder
        abcHex + "  High//Aqsaa_002.swf",                                 // empty folder
        abcHex + "  High/Aqsa/",                                          // no file name
        abcHex + "  High/Aqsa/Sub/Aqsaa_002.swf",                         // one folder too many
        abcHex + "  High/Aqsa/Aqsaa_002.swf extra",                       // extra field
        abcHex + "  High/Aqsa/Aqsaa_002.swf\r",                           // written with CRLF
        abcHex,                                                           // digest alone
        "High/Aqsa/Aqsaa_002.swf",                                        // path alone
        abcHex + "  High/Aqsa/Aqsaa_001.swf", // second digest for one movie and quality
    };
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        std::string error;
        EXPECT_FALSE(DigestManifest::parse(good + line + "\n", error));
        EXPECT_TRUE(error.starts_with("line 3: ")) << error;
    }
}

TEST(DigestManifest, MatchesEitherQualityAndNothingElse) {
    std::string error;
    std::optional<DigestManifest> manifest =
        DigestManifest::parse(toHex(sha256(bytesOf("high movie"))) + "  High/Aqsa/Aqsaa_001.swf\n" +
                                  toHex(sha256(bytesOf("low movie"))) + "  Low/Aqsa/Aqsaa_001.swf\n" +
                                  toHex(sha256(bytesOf("high only"))) + "  High/Aqsa/Aqsaa_002.swf\n",
                              error);
    ASSERT_TRUE(manifest) << error;
    struct Case {
        const char* fileName;
        const char* bytes;
        bool matches;
    };
    const Case cases[] = {
        {"Aqsaa_001.swf", "high movie", true},
        {"Aqsaa_001.swf", "low movie", true},
        {"Aqsaa_001.swf", "high movie ", false},
        {"Aqsaa_001.swf", "", false},
        {"Aqsaa_002.swf", "high only", true},
        {"Aqsaa_002.swf", "low movie", false},
        // Bytes that would pass for another movie do not pass for this one.
        {"Aqsaa_002.swf", "high movie", false},
        {"Aqsaa_003.swf", "high movie", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manifest->matches("Aqsa", c.fileName, bytesOf(c.bytes)), c.matches)
            << c.fileName << " " << c.bytes;
    EXPECT_FALSE(manifest->matches("City", "Aqsaa_001.swf", bytesOf("high movie")));
}

TEST(DigestManifest, LoadsFromAFile) {
    test::TempDir temp;
    std::ofstream(temp / "good.sha256") << abcHex << "  Low/Persons/Persons_026.swf\n";
    std::ofstream(temp / "bad.sha256") << abcHex << "  Low/Persons/Persons_026.swf\nnonsense\n";
    std::string error;
    std::optional<DigestManifest> manifest = DigestManifest::load(temp / "good.sha256", error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_TRUE(manifest->matches("Persons", "Persons_026.swf", bytesOf("abc")));

    EXPECT_FALSE(DigestManifest::load(temp / "bad.sha256", error));
    EXPECT_EQ(error, (temp / "bad.sha256").string() + ": line 2: expected 64 hex digits at the start");
    EXPECT_FALSE(DigestManifest::load(temp / "missing.sha256", error));
    EXPECT_EQ(error, (temp / "missing.sha256").string() + ": cannot be opened");
    EXPECT_FALSE(DigestManifest::load(temp.path(), error));
}

TEST(DigestManifest, TheBuildEmbedsAManifestThatParses) {
    std::string error;
    EXPECT_TRUE(DigestManifest::parse(embeddedDigestManifest(), error)) << error;
}

struct CommandResult {
    int exitCode;
    std::string output;
};

CommandResult run(const std::string& command) {
    CommandResult result{-1, ""};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> chunk;
    while (std::size_t count = std::fread(chunk.data(), 1, chunk.size(), pipe))
        result.output.append(chunk.data(), count);
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// CMake wraps its messages at spaces; folded back here so that a phrase can be looked for.
std::string foldedLines(const std::string& text) {
    std::string folded;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c));
        if (!space || (!folded.empty() && folded.back() != ' '))
            folded += space ? ' ' : c;
    }
    return folded;
}

// The configure step runs the same check before it embeds the manifest.
TEST(DigestManifest, BuildCheckRejectsAMalformedManifestByLine) {
    test::TempDir temp;
    std::ofstream(temp / "good.sha256") << abcHex << "  High/Aqsa/Aqsaa_001.swf\n\n"
                                        << emptyHex << " *Low/Aqsa/Aqsaa_001.swf\n";
    std::ofstream(temp / "bad.sha256") << abcHex << "  High/Aqsa/Aqsaa_001.swf\n\n"
                                       << emptyHex << " Low/Aqsa/Aqsaa_001.swf\n";
    std::ofstream(temp / "twice.sha256") << abcHex << "  High/Aqsa/Aqsaa_001.swf\n"
                                         << emptyHex << "  High/Aqsa/Aqsaa_001.swf\n";
    const std::string check = std::string(" -P ") + TULVARO_SOURCE_DIR + "/cmake/CheckManifest.cmake";

    CommandResult good = run("cmake -DMANIFEST=" + (temp / "good.sha256").string() + check);
    EXPECT_EQ(good.exitCode, 0) << good.output;

    CommandResult bad = run("cmake -DMANIFEST=" + (temp / "bad.sha256").string() + check);
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(foldedLines(bad.output).find((temp / "bad.sha256").string() + ":3: malformed line"),
              std::string::npos)
        << bad.output;

    CommandResult twice = run("cmake -DMANIFEST=" + (temp / "twice.sha256").string() + check);
    EXPECT_NE(twice.exitCode, 0);
    EXPECT_NE(
        foldedLines(twice.output).find(":2: second digest for High/Aqsa/Aqsaa_001.swf (first on line 1)"),
        std::string::npos)
        << twice.output;
}

} // namespace
