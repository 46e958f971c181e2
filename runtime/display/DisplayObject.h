#pragma once

#include "runtime/base/ListenerList.h"
#include "runtime/display/Look.h"
#include "runtime/display/Rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tulvaro {

class DisplayObject;
class DisplayObjectContainer;
class Stage;

namespace detail {
// Opens the protected constructors of a display class to DisplayObject::make() alone.
template <typename T> struct MadeDisplayObject final : T {
    template <typename... Args> explicit MadeDisplayObject(Args&&... args) : T(std::forward<Args>(args)...) {}
};
} // namespace detail

struct TapEvent {
    // The object the finger came down on (the stage for empty screen).
    DisplayObject* target = nullptr;
};

struct SwipeEvent {
    // -1, 0 or 1 each; an upward swipe has offsetY -1, a downward one 1.
    int offsetX = 0;
    int offsetY = 0;
};

// A node of the display tree. Objects are shared: a container owns its children, and code may
// hold an object for as long as it likes, also after it has left the display (a download may
// still write into the text of a page that was dropped). The parent pointer does not own.
class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    explicit DisplayObject(std::string className);

public:
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // The one way to make a display object: builds it, then runs its construction hook, which
    // may need shared_from_this() (a clip enters its frame 1 there).
    template <typename T, typename... Args> static std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> object =
            std::make_shared<detail::MadeDisplayObject<T>>(std::forward<Args>(args)...);
        object->constructed();
        return object;
    }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& className() const { return className_; }

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    // Visible itself and inside visible containers all the way up.
    bool visibleOnDisplay() const;

    DisplayObjectContainer* parent() const { return parent_; }
    // The stage this object is on, or null when it is off the display.
    Stage* stage() const;
    bool onStage() const { return stage() != nullptr; }

    // Named registrations (see ListenerList): taps that reach this object, swipe gestures, and
    // the moment the object comes onto the stage.
    ListenerList<const TapEvent&>& taps() { return taps_; }
    const ListenerList<const TapEvent&>& taps() const { return taps_; }
    ListenerList<const SwipeEvent&>& swipes() { return swipes_; }
    const ListenerList<const SwipeEvent&>& swipes() const { return swipes_; }
    ListenerList<>& addedToStage() { return addedToStage_; }

    // Where the drawn art puts the object in its parent. An object the art gives no area fills
    // its parent (a movie its loader, a loader the clip it is in).
    const std::optional<Rect>& area() const { return area_; }
    void setArea(std::optional<Rect> area);
    // How the object is drawn; null: it draws nothing itself.
    const std::shared_ptr<const Look>& look() const { return look_; }
    void setLook(std::shared_ptr<const Look> look);

    // Counts every change that may show on the screen (visibility, children, frames of clips
    // that look different per frame, text, areas, looks), so that a screen redraws only when
    // it moved on.
    static std::uint64_t screenVersion() { return screenVersion_; }

    // Called once by make(), after the object is fully built.
    virtual void constructed() {}

protected:
    friend class DisplayObjectContainer;
    virtual void attachedToStage();
    static void screenChanged() { ++screenVersion_; }
    // Whether the look differs from frame to frame, known when the look is set: clips ask on
    // every frame they enter.
    bool lookFollowsFrames() const { return lookFollowsFrames_; }

private:
    std::string className_;
    std::string name_;
    bool visible_ = true;
    DisplayObjectContainer* parent_ = nullptr;
    std::optional<Rect> area_;
    std::shared_ptr<const Look> look_;
    bool lookFollowsFrames_ = false;
    ListenerList<const TapEvent&> taps_;
    ListenerList<const SwipeEvent&> swipes_;
    ListenerList<> addedToStage_;
    static inline std::uint64_t screenVersion_ = 0;
};

} // namespace tulvaro
