/*
 * Decides whether a look can change with its clip's frame, from frame-limited drawings, frame
 * meters and label placeholders.
 */
#include "runtime/display/Look.h"

#include <algorithm>

namespace tulvaro {

namespace {

// The open-ended "{frame" matches both "{frame}" and "{frames}".
bool followsFrames(const Drawing& drawing) {
    return std::any_of(drawing.shapes.begin(), drawing.shapes.end(),
                       [](const Shape& s) { return s.kind == Shape::Kind::FrameMeter; }) ||
           std::any_of(drawing.labels.begin(), drawing.labels.end(),
                       [](const Label& l) { return l.text.find("{frame") != std::string::npos; });
}

} // namespace

bool Look::followsFrames() const {
    return !frames.empty() || tulvaro::followsFrames(always);
}

} // namespace tulvaro
