#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/display/DisplayObjectContainer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tulvaro {

// A request for a file of the app package, by its path relative to the package.
struct URLRequest {
    std::string url;
};

// How a movie is loaded from bytes. Movies always load into the app's own code domain, without a
// policy-file check; a movie with code of its own loads only where code import is allowed.
struct LoaderContext {
    bool allowCodeImport = false;
};

// The movie loader. A load completes later, through the event queue; then the loader holds the
// movie as its one child: an instance of the movie's document class where that class is in the
// app's code domain, otherwise a plain clip that plays the file's frames. A movie that cannot be
// loaded leaves the loader empty.
class Loader : public DisplayObjectContainer {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    Loader() : DisplayObjectContainer("Loader") {}

public:
    void load(const URLRequest& request);
    void loadBytes(const Bytes& bytes, const LoaderContext& context);
    // Removes what the loader holds, stops its timelines, and drops a load still under way.
    void unloadAndStop();

    std::shared_ptr<DisplayObject> content() const;

    // The look of a movie that brings no class of the app: its container holds frames and labels
    // but nothing to draw, so whoever shows the movie says how it is drawn.
    void setMovieLook(std::shared_ptr<const Look> look) { movieLook_ = std::move(look); }

private:
    void finish(const Bytes& bytes, const std::string& what);

    // A load completes only while it is the loader's latest; unloading or a newer load makes an
    // older one moot.
    std::uint64_t generation_ = 0;
    std::shared_ptr<const Look> movieLook_;
};

} // namespace tulvaro
