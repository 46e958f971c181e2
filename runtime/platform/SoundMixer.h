#pragma once

#include "runtime/platform/SoundChannel.h"

#include <memory>
#include <string>
#include <vector>

namespace tulvaro {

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
