/*
 * Finds display objects by a slash-separated path and writes such paths for messages. findByPath
 * splits the path, lets collect walk the whole tree below the root, and succeeds on a single
 * match; with several, it lists each one through pathOf.
 */
#include "host/ObjectPath.h"

#include "runtime/display/DisplayObjectContainer.h"

#include <sstream>

namespace tulvaro::host {

namespace {

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    std::string part;
    // Empty elements are dropped, so "/a//b/" gives a and b, and "/" gives nothing, which
    // findByPath reports as an empty path.
    while (std::getline(in, part, '/')) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

bool matches(const DisplayObject& object, const std::string& element) {
    return object.name() == element || object.className() == element;
}

// The elements before the last must match ancestors, nearest last, in order.
bool ancestorsMatch(const DisplayObject& object, const std::vector<std::string>& parts) {
    if (parts.size() < 2)
        return true;
    std::size_t want = parts.size() - 1; // elements still to match, from the end
    // Taking the nearest match each time is enough, as it leaves the most ancestors for the
    // earlier elements. For a/b/c with the parents b, x, a going up, want goes 2, 1, 1, 0.
    for (const DisplayObject* up = object.parent(); up && want > 0; up = up->parent()) {
        if (matches(*up, parts[want - 1]))
            --want;
    }
    return want == 0;
}

void collect(DisplayObject& object, const std::vector<std::string>& parts, std::vector<DisplayObject*>& out) {
    // parts must not be empty here. A match does not stop the descent, so an object nested in
    // another match counts too.
    if (matches(object, parts.back()) && ancestorsMatch(object, parts))
        out.push_back(&object);
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            collect(*child, parts, out);
    }
}

} // namespace

std::string pathOf(const DisplayObject& object) {
    std::string path;
    for (const DisplayObject* o = &object; o; o = o->parent()) {
        std::string element = o->name().empty() ? o->className() : o->name();
        path = path.empty() ? element : element + "/" + path;
    }
    return path;
}

PathMatch findByPath(DisplayObject& root, const std::string& path) {
    auto parts = split(path);
    if (parts.empty())
        return {nullptr, "empty path"};
    std::vector<DisplayObject*> found;
    collect(root, parts, found);
    if (found.size() == 1)
        return {found.front(), {}};
    if (found.empty())
        return {nullptr, "no object matches '" + path + "'"};
    std::ostringstream message;
    message << "'" << path << "' matches " << found.size() << " objects:";
    for (auto* object : found)
        message << ' ' << pathOf(*object);
    return {nullptr, message.str()};
}

} // namespace tulvaro::host
