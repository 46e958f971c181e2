// The build's manifest tool: checks a digest manifest with the very parser the app uses, and
// writes it out as the ready table that the app compiles in, so that the app has nothing left to
// parse, and nothing that could fail, when it starts.
//   tulvaro-manifest check MANIFEST
//   tulvaro-manifest table MANIFEST OUTPUT.cpp
// A manifest the app could not use ends it with status 1 and "MANIFEST:LINE: what is wrong" on
// standard error; bad arguments end it with status 2.
#include "page/DigestManifest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

using namespace tulvaro;

namespace {

// A C++ string literal of a folder or file name, which holds no control character. A byte outside
// ASCII goes as a three-digit octal escape, which no digit after it can run on into.
std::string literal(std::string_view name) {
    std::string text = "\"";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x80) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    text += '"';
    return text;
}

std::string tableSource(const DigestManifest& manifest) {
    std::ostringstream out;
    out << "// Written by the build's manifest tool from the build's digest manifest.\n"
        << "#include \"page/EmbeddedDigests.h\"\n\n"
        << "namespace tulvaro {\n\nnamespace {\n\n"
        << "constexpr DigestEntry table[] = {\n";
    for (const DigestEntry& entry : manifest.entries()) {
        out << "    {Quality::" << qualityName(entry.quality) << ", " << literal(entry.folder) << ", "
            << literal(entry.fileName) << ",\n     {{";
        for (std::size_t i = 0; i < entry.digest.size(); ++i) {
            char byte[5];
            std::snprintf(byte, sizeof byte, "0x%02x", entry.digest[i]);
            out << (i == 0 ? "" : ", ") << byte;
        }
        out << "}}},\n";
    }
    out << "};\n\n} // namespace\n\n"
        << "std::span<const DigestEntry> embeddedDigests() {\n    return table;\n}\n\n"
        << "} // namespace tulvaro\n";
    return out.str();
}

// Through a file beside it, so that a build stopped half-way leaves no half-written table.
bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path partial = path;
    partial += ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    std::error_code error;
    if (out)
        std::filesystem::rename(partial, path, error);
    return out && !error;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (!(mode == "check" && argc == 3) && !(mode == "table" && argc == 4)) {
        std::cerr << "usage: tulvaro-manifest check MANIFEST\n"
                     "       tulvaro-manifest table MANIFEST OUTPUT.cpp\n";
        return 2;
    }
    Result<DigestManifest> manifest = DigestManifest::load(argv[2]);
    if (!manifest) {
        std::cerr << manifest.error().message() << '\n';
        return 1;
    }
    if (mode == "table" && !writeFile(argv[3], tableSource(*manifest))) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
