/*
 * Turns a display tree into text by walking it depth-first: print writes the line describeObject
 * makes for an object, then calls itself for the children of a container. One string is handed
 * down by reference, so the order of the appends is the order of the lines.
 */
#include "host/DisplayPrinter.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tulvaro::host {

namespace {

std::string describeObject(const DisplayObject& object);

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty())
            out += ',';
        out += name;
    }
    return out;
}

// Keeps a text with line feeds on one line of the listing by writing each as a backslash and an n.
// Quotes and backslashes get a backslash in front, so the closing quote can be told from one
// inside the text.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

void print(const DisplayObject& object, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += describeObject(object);
    out += '\n';
    if (const auto* container = dynamic_cast<const DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            print(*child, depth + 1, out);
    }
}

std::string describeObject(const DisplayObject& object) {
    // An unnamed object shows "-", so that its class name is not read as its name.
    std::string line = object.name().empty() ? "-" : object.name();
    line += ' ';
    line += object.className();
    if (const auto* clip = dynamic_cast<const MovieClip*>(&object)) {
        line += " frame=" + std::to_string(clip->currentFrame()) + "/" + std::to_string(clip->totalFrames());
        line += clip->isPlaying() ? " playing" : " stopped";
    }
    if (!object.visible())
        line += " hidden";
    if (const auto* field = dynamic_cast<const TextField*>(&object))
        line += " text=" + quoted(field->text());
    if (!object.taps().empty())
        line += " taps=" + joined(object.taps().names());
    if (!object.swipes().empty())
        line += " swipes=" + joined(object.swipes().names());
    return line;
}

} // namespace

std::string printDisplayTree(const DisplayObject& root) {
    std::string out;
    print(root, 0, out);
    return out;
}

} // namespace tulvaro::host
