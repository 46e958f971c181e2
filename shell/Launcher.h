#pragma once

#include "runtime/display/MovieClip.h"
#include "runtime/movie/Loader.h"

namespace tulvaro {

struct KeyEvent;

// The launcher `Start`, the movie the device starts. It keeps the device awake whenever the app
// is active, exits on the hardware back key from whatever is shown, plays its drawn frames and
// on its last one loads the menu movie and shows it inside itself.
class Launcher : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    Launcher();

public:
    void handleActivate();
    void handleKeys(const KeyEvent& event);

    const std::shared_ptr<Loader>& myLoader() const { return myLoader_; }

private:
    void frame1();
    void frame95();

    std::shared_ptr<Loader> myLoader_;
    URLRequest url_;
};

} // namespace tulvaro
