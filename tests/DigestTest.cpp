/*
 * Checks movie digests from the hash function to the build step: hex decoding, the manifest text
 * taken or refused, matching a movie's bytes, loading from disk, the embedded table and the
 * command-line tool. Parsing turns each text line into a DigestEntry, and lookup and matches then
 * find entries by folder and file name together. The digests of no bytes and of "abc" serve as two
 * valid values that differ. Error messages are compared whole, so a change of wording in the
 * parser has to be made here too.
 */
#include "page/DigestManifest.h"
#include "page/EmbeddedDigests.h"
#include "runtime/base/Bytes.h"
#include "runtime/crypto/Sha256.h"
#include "tests/support/ShellCommand.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace tulvaro;

namespace tulvaro {

// GoogleTest calls this to show entries when a comparison fails. It looks the function up by the
// argument's type, so it has to stand in this namespace and not in the unnamed one below.
void PrintTo(const DigestEntry& entry, std::ostream* os) {
    *os << toHex(entry.digest) << "  " << qualityName(entry.quality) << "/" << entry.folder << "/"
        << entry.fileName;
}

} // namespace tulvaro

namespace {

// A string literal becomes a view that stops before its terminating zero, so "abc" gives three
// bytes and "" gives none.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

const std::string emptyHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string abcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string upperCase(std::string text) {
    // toupper takes unsigned char values or EOF, and a plain char may be negative, hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// In the last vector the 56-byte message, one padding byte and the 8-byte length come to 65 bytes,
// one more than a block holds.
TEST(Sha256, KnownVectors) {
    EXPECT_EQ(toHex(*sha256({})), emptyHex);
    EXPECT_EQ(toHex(*sha256(bytesOf("abc"))), abcHex);
    // Longer than one 64-byte block, so the padding spans two.
    EXPECT_EQ(toHex(*sha256(bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, HexDecodingTakesExactly64HexDigits) {
    std::optional<Sha256Digest> decoded = sha256FromHex(abcHex);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *sha256(bytesOf("abc")));
    EXPECT_EQ(sha256FromHex(upperCase(abcHex)), decoded);

    // In turn: 63 digits, 65 digits, a wrong first character, 63 digits and a space, and nothing.
    // On a std::string, append(abcHex, 1) starts at position 1, so "g" replaces the first digit
    // and the length stays 64.
    for (std::string bad : {abcHex.substr(1), abcHex + "0", std::string("g").append(abcHex, 1),
                            abcHex.substr(0, 63) + " ", std::string("")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sha256FromHex(bad));
    }
}

TEST(DigestManifest, AcceptsWhatSha256sumPrints) {
    // Five lines: an empty one, a High entry, one of blanks, a Low entry with the binary marker
    // '*', and a Low entry closed by the end of the text. A blank line must neither stop the parse
    // nor become an entry.
    const std::string text = "\n" + abcHex + "  High/Aqsa/Aqsaa_001.swf\n" + "  \t\n" + emptyHex +
                             " *Low/Aqsa/Aqsaa_001.swf\n" + emptyHex +
                             "  Low/City/City_012.swf"; // no final newline
    Result<DigestManifest> manifest = DigestManifest::parse(text);
    ASSERT_TRUE(manifest) << manifest.error().message();

    MovieDigests both = manifest->lookup("Aqsa", "Aqsaa_001.swf");
    EXPECT_EQ(both.high, sha256FromHex(abcHex));
    EXPECT_EQ(both.low, sha256FromHex(emptyHex));
    MovieDigests lowOnly = manifest->lookup("City", "City_012.swf");
    EXPECT_FALSE(lowOnly.high);
    EXPECT_EQ(lowOnly.low, sha256FromHex(emptyHex));
    // An unknown file in a known folder, a known file under the wrong folder, and an empty name.
    for (auto [folder, file] :
         {std::pair{"Aqsa", "Aqsaa_002.swf"}, {"City", "Aqsaa_001.swf"}, {"Aqsa", ""}}) {
        MovieDigests none = manifest->lookup(folder, file);
        EXPECT_FALSE(none.high || none.low) << folder << "/" << file;
    }
}

TEST(DigestManifest, TakesWhatSha256sumCheckTakes) {
    const std::string high = "High/Aqsa/Aqsaa_001.swf", low = "Low/Aqsa/Aqsaa_001.swf";
    const std::string plain = abcHex + "  " + high + "\n" + emptyHex + "  " + low + "\n";
    Result<DigestManifest> expected = DigestManifest::parse(plain);
    ASSERT_TRUE(expected) << expected.error().message();

    // Each says what the plain text says.
    const std::string same[] = {
        abcHex + "  " + high + "\r\n" + emptyHex + "  " + low + "\r\n",
        "\r\n" + abcHex + "  " + high + "\r\n \t\r\n" + emptyHex + "  " + low + "\r", // the last CR alone
        upperCase(abcHex) + "  " + high + "\n" + upperCase(emptyHex) + "  " + low + "\n",
        abcHex + " *" + high + "\n" + emptyHex + " *" + low + "\n",
        // A line again, or its digest again with the binary marker, says nothing new.
        plain + abcHex + "  " + high + "\n" + emptyHex + " *" + low + "\n",
    };
    // Whole entry lists are compared, so a repeated line that added an entry would fail: the last
    // text has four lines and must still give two entries.
    for (const std::string& text : same) {
        SCOPED_TRACE(text);
        Result<DigestManifest> manifest = DigestManifest::parse(text);
        ASSERT_TRUE(manifest) << manifest.error().message();
        EXPECT_EQ(manifest->entries(), expected->entries());
    }
}

TEST(DigestManifest, RejectsWhatTheAppCannotUseNamingTheLine) {
    // Each case but the first two is line 3.
    auto third = [](const std::string& line) {
        return abcHex + "  High/Aqsa/Aqsaa_001.swf\n\n" + line + "\n";
    };
    // The cases also fix which message wins when several could apply. The number of path parts is
    // judged before the quality: "/High/Aqsa/Aqsaa_002.swf" has an empty first part, yet the path
    // form is reported.
    const std::string hexDigits = "line 3: expected 64 hex digits at the start";
    const std::string separator = "line 3: expected two spaces, or a space and '*', after the digest";
    const std::string pathForm =
        "line 3: expected the path High/<Folder>/<File name> or Low/<Folder>/<File name>";
    const std::string quality = "line 3: expected the quality High or Low";
    const std::string emptyName = "line 3: empty folder or file name";
    const std::string dots = "line 3: '.' and '..' are not folder or file names";
    const std::string oddCharacter = "line 3: a folder or file name holds a space or a control character";
    struct Case {
        std::string text;
        std::string error;
    };
    // A 65th digit falls where the separator should start, so the separator is reported. The zero
    // is added as a std::string of length 1 because a plain literal would end at it. Of "\r\r" one
    // carriage return goes with the line end, and the other stays in the file name as a control
    // character.
    const Case cases[] = {
        {"", "line 1: no digest in the manifest, so no movie could ever play"},
        {"\n \t\r\n\n", "line 1: no digest in the manifest, so no movie could ever play"},
        {third(abcHex.substr(1) + "  High/Aqsa/Aqsaa_002.swf"), hexDigits},
        {third(std::string("z").append(abcHex, 1) + "  High/Aqsa/Aqsaa_002.swf"), hexDigits},
        {third("High/Aqsa/Aqsaa_002.swf"), hexDigits},
        {third(abcHex + "0 High/Aqsa/Aqsaa_002.swf"), separator}, // 65 digits
        {third(abcHex + " High/Aqsa/Aqsaa_002.swf"), separator},
        {third(abcHex + "\tHigh/Aqsa/Aqsaa_002.swf"), separator},
        {third(abcHex), separator},
        {third(abcHex + "  Medium/Aqsa/Aqsaa_002.swf"), quality},
        {third(abcHex + "  high/Aqsa/Aqsaa_002.swf"), quality},
        {third(abcHex + "  High/Aqsaa_002.swf"), pathForm},
        {third(abcHex + "  High/Aqsa/Sub/Aqsaa_002.swf"), pathForm},
        {third(abcHex + "  /High/Aqsa/Aqsaa_002.swf"), pathForm},
        {third(abcHex + "  High//Aqsaa_002.swf"), emptyName},
        {third(abcHex + "  High/Aqsa/"), emptyName},
        {third(abcHex + "  High/../Aqsaa_002.swf"), dots},
        {third(abcHex + "  High/Aqsa/.."), dots},
        {third(abcHex + "  High/./Aqsaa_002.swf"), dots},
        {third(abcHex + "  High/Aqsa/Aqsaa_002.swf" + std::string(1, '\0')), oddCharacter},
        {third(abcHex + "  High/Aqsa/Aqsaa_002.swf extra"), oddCharacter},
        {third(abcHex + "  High/Aqsa/Aqsaa_002.swf\r\r"), oddCharacter},
        {third(emptyHex + "  High/Aqsa/Aqsaa_001.swf"),
         "line 3: a different digest for High/Aqsa/Aqsaa_001.swf than on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result<DigestManifest> manifest = DigestManifest::parse(c.text);
        // A text that was taken has no error to read, so the test stops here before comparing the
        // message.
        ASSERT_FALSE(manifest);
        EXPECT_EQ(manifest.error().message(), c.error);
    }
}

TEST(DigestManifest, MatchesEitherQualityAndNothingElse) {
    // Aqsaa_001.swf has a digest for each quality, so the bytes of either must match.
    // Aqsaa_002.swf has no Low line, and that absence must not count as a match.
    Result<DigestManifest> manifest =
        DigestManifest::parse(toHex(*sha256(bytesOf("high movie"))) + "  High/Aqsa/Aqsaa_001.swf\n" +
                              toHex(*sha256(bytesOf("low movie"))) + "  Low/Aqsa/Aqsaa_001.swf\n" +
                              toHex(*sha256(bytesOf("high only"))) + "  High/Aqsa/Aqsaa_002.swf\n");
    ASSERT_TRUE(manifest) << manifest.error().message();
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
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before load opens it.
    std::ofstream(temp / "good.sha256") << abcHex << "  Low/Persons/Persons_026.swf\n";
    std::ofstream(temp / "bad.sha256") << abcHex << "  Low/Persons/Persons_026.swf\nnonsense\n";
    Result<DigestManifest> manifest = DigestManifest::load(temp / "good.sha256");
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_TRUE(manifest->matches("Persons", "Persons_026.swf", bytesOf("abc")));

    Result<DigestManifest> bad = DigestManifest::load(temp / "bad.sha256");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(),
              (temp / "bad.sha256").string() + ":2: expected 64 hex digits at the start");
    Result<DigestManifest> missing = DigestManifest::load(temp / "missing.sha256");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), (temp / "missing.sha256").string() + ": cannot be opened");
    EXPECT_FALSE(DigestManifest::load(temp.path()));
}

TEST(DigestManifest, TheBuildEmbedsItsManifestAsATable) {
    // The build passes the path in as a macro. Reading the manifest again at run time shows
    // whether the compiled table still says the same.
    Result<DigestManifest> manifest = DigestManifest::load(TULVARO_DIGEST_MANIFEST);
    ASSERT_TRUE(manifest) << manifest.error().message();
    std::span<const DigestEntry> table = embeddedDigests();
    // std::span has no operator==, so the table is copied into a vector. The comparison covers the
    // order of the entries too.
    EXPECT_EQ(std::vector<DigestEntry>(table.begin(), table.end()), manifest->entries());
    EXPECT_EQ(DigestManifest(table).entries(), manifest->entries());
}

// Standard error too: the tool says there what is wrong.
test::ShellResult run(const std::string& command) {
    return test::runShell(command + " 2>&1");
}

// The build runs the tool on its manifest before it compiles the table the tool writes.
TEST(ManifestTool, RejectsABadManifestByFileAndLineAndWritesNoTable) {
    test::TempDir temp;
    const std::string good = (temp / "good.sha256").string(), bad = (temp / "bad.sha256").string();
    std::ofstream(good) << abcHex << "  High/Aqsa/Aqsaa_001.swf\r\n"
                        << emptyHex << " *Low/Aqsa/Aqsaa_001.swf\r\n";
    std::ofstream(bad) << abcHex << "  High/Aqsa/Aqsaa_001.swf\n\n" << emptyHex << "  Low/../Aqsaa_001.swf\n";
    const std::string tool = TULVARO_MANIFEST_TOOL;
    const std::string table = (temp / "table.cpp").string();

    test::ShellResult accepted = run(tool + " check " + good);
    EXPECT_EQ(accepted.status, 0);
    EXPECT_EQ(accepted.out, "");

    const std::string message = bad + ":3: '.' and '..' are not folder or file names\n";
    // Both commands must refuse the manifest with the same message and status. The second also
    // names an output file, so that one left behind would be noticed below.
    for (const std::string& arguments : {" check " + bad, " table " + bad + " " + table}) {
        SCOPED_TRACE(arguments);
        test::ShellResult rejected = run(tool + arguments);
        EXPECT_EQ(rejected.status, 1);
        EXPECT_EQ(rejected.out, message);
    }
    EXPECT_FALSE(std::filesystem::exists(table));
    // Without an output path the table command ends with 2, apart from the 1 of a refused
    // manifest.
    EXPECT_EQ(run(tool + " table " + good).status, 2);
}

} // namespace
