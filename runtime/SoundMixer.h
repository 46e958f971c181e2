#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The device's mixer. The app never starts sounds itself; drawn movies do, and every navigation
// stops whatever plays.
class SoundMixer {
public:
    std::shared_ptr<SoundChannel> play(std::string name);
    void stopAll();
    std::size_t playingCount() const;

private:
    std::vector<std::weak_ptr<SoundChannel>> channels_;
};

} // namespace tulvaro
