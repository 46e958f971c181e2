#pragma once

#include <string>

namespace tulvaro {

// One sound that is playing; it plays until it is stopped.
class SoundChannel {
public:
    explicit SoundChannel(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool playing() const { return playing_; }
    void stop() { playing_ = false; }

private:
    std::string name_;
    bool playing_ = true;
};

} // namespace tulvaro
