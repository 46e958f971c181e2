#include "runtime/movie/Loader.h"

#include "runtime/base/Trace.h"
#include "runtime/display/MovieClip.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/files/FileStream.h"
#include "runtime/movie/SwfReader.h"
#include "runtime/platform/Runtime.h"

#include <new>
#include <optional>

namespace tulvaro {

namespace {

void stopTimelines(DisplayObject& object) {
    if (auto* clip = dynamic_cast<MovieClip*>(&object))
        clip->stop();
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(&object)) {
        for (const auto& child : container->children())
            stopTimelines(*child);
    }
}

} // namespace

void Loader::load(const URLRequest& request) {
    std::uint64_t generation = ++generation_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    std::string path = request.url;
    Runtime::current().loop().post([weak, generation, path] {
        auto self = std::static_pointer_cast<Loader>(weak.lock());
        if (!self || self->generation_ != generation)
            return;
        Bytes bytes;
        FileStream stream;
        // Anything but a readable regular file of the package (a folder, a path leading out of
        // the package) cannot be loaded.
        bool read = stream.open(Runtime::current().files().packageFile(path), FileMode::Read).ok() &&
                    stream.readAll(bytes, kMaxMovieBytes).ok();
        if (!read) {
            Runtime::current().trace().emit("load " + path + " failed");
            return;
        }
        self->finish(bytes, path);
    });
}

void Loader::loadBytes(const Bytes& bytes, const LoaderContext& context) {
    std::uint64_t generation = ++generation_;
    // The movie's own code may run only where the context allows it; without that, nothing loads.
    if (!context.allowCodeImport) {
        Runtime::current().trace().emit("load bytes failed");
        return;
    }
    // The load runs later, on a copy of its own: a movie may be as large as the largest
    // download, and a copy that finds no memory is a load that fails.
    std::shared_ptr<const Bytes> copy;
    try {
        copy = std::make_shared<const Bytes>(bytes);
    } catch (const std::bad_alloc&) {
        Runtime::current().trace().emit("load bytes failed");
        return;
    }
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    Runtime::current().loop().post([weak, generation, copy] {
        auto self = std::static_pointer_cast<Loader>(weak.lock());
        if (self && self->generation_ == generation)
            self->finish(*copy, "bytes");
    });
}

void Loader::finish(const Bytes& bytes, const std::string& what) {
    auto movie = parseSwf(bytes);
    if (!movie) {
        Runtime::current().trace().emit("load " + what + " failed");
        return;
    }
    std::shared_ptr<DisplayObject> content;
    if (!movie->documentClass.empty())
        content = Runtime::current().classes().create(movie->documentClass);
    if (!content) {
        auto clip = DisplayObject::make<MovieClip>(
            movie->documentClass.empty() ? "Movie" : movie->documentClass, movie->frameCount);
        for (const auto& [frame, label] : movie->labels)
            clip->addLabel(frame, label);
        clip->setLook(movieLook_);
        content = clip;
    }
    removeChildren();
    addChild(content);
    Runtime::current().trace().emit("load " + what + " ok");
}

void Loader::unloadAndStop() {
    ++generation_;
    for (const auto& child : children())
        stopTimelines(*child);
    removeChildren();
}

std::shared_ptr<DisplayObject> Loader::content() const {
    return children().empty() ? nullptr : children().front();
}

} // namespace tulvaro
