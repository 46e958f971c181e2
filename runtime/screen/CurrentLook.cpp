/*
 * Fixes an object's frame and the drawings that hold for it at construction, then answers
 * questions about text, meter and hits from them. The drawings are pointers into the object's look
 * and the object is held by reference, so neither may go away first. Make a new one after the
 * frame changes.
 */
#include "runtime/screen/CurrentLook.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tulvaro {

namespace {

void replaceAll(std::string& text, std::string_view field, const std::string& value) {
    // The search resumes behind the inserted value, so a value that itself contains the field is
    // not expanded again and the loop ends.
    for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
}

} // namespace

CurrentLook::CurrentLook(const DisplayObject& object) : object_(object) {
    const auto& look = object.look();
    if (!look)
        return;
    if (const auto* clip = dynamic_cast<const MovieClip*>(&object)) {
        frame_ = clip->currentFrame();
        frames_ = clip->totalFrames();
    }
    // These come first, so drawings bound to frames lie over them. An object that is no movie clip
    // counts as frame 1 of 1.
    drawings_.push_back(&look->always);
    for (const auto& onFrames : look->frames) {
        if (frame_ >= onFrames.firstFrame && frame_ <= onFrames.lastFrame)
            drawings_.push_back(&onFrames.drawing);
    }
}

std::string CurrentLook::text(const Label& label) const {
    std::string text = label.text;
    if (text.find('{') == std::string::npos)
        return text;
    replaceAll(text, "{frame}", std::to_string(frame_));
    replaceAll(text, "{frames}", std::to_string(frames_));
    // Filled in last, so a "{frame}" within the field's own text stays as written.
    if (const auto* field = dynamic_cast<const TextField*>(&object_))
        replaceAll(text, "{text}", field->text());
    return text;
}

double CurrentLook::meterFill() const {
    // Frame 3 of 12 gives 0.25; a clip with no frames gives 0 instead of a division by zero.
    return frames_ > 0 ? static_cast<double>(frame_) / frames_ : 0.0;
}

bool CurrentLook::drawsAt(int x, int y) const {
    for (const Drawing* drawing : drawings_) {
        for (const auto& shape : drawing->shapes) {
            if (shape.rect.contains(x, y))
                return true;
        }
        for (const auto& label : drawing->labels) {
            if (label.rect.contains(x, y) && !text(label).empty())
                return true;
        }
    }
    return false;
}

} // namespace tulvaro
