// Writes the app package: the menu movie "index.swf", whose container carries the menu's frame
// count, its section labels and its document class, from the same drawn data the app uses.
#include "catalogue/Catalogue.h"
#include "host/authoring/SwfWriter.h"
#include "shell/ShellArt.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace tulvaro;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: PackageTool PACKAGE-DIR\n";
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    SwfSpec menu;
    menu.frameCount = art::menuFrames;
    menu.frameRate = art::framesPerSecond;
    menu.documentClass = "index";
    menu.compression = SwfCompression::Zlib;
    for (const Section* section : catalogue::sections())
        menu.labels.emplace(section->labelFrame, std::string(section->label));

    Bytes bytes = writeSwf(menu);
    auto path = dir / art::menuFile;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "PackageTool: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}
