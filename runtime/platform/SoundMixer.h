#pragma once

#include "runtime/base/Trace.h"
#include "runtime/platform/SoundChannel.h"

#include <memory>
#include <string>
#include <vector>

namespace tulvaro {

// The device's mixer. The app never starts sounds itself; drawn movies do, and every navigation
// stops whatever plays.
class SoundMixer {
public:
    explicit SoundMixer(const Trace& trace) : trace_(trace) {}

    std::shared_ptr<SoundChannel> play(std::string name);
    void stopAll();
    std::size_t playingCount() const;

private:
    const Trace& trace_;
    std::vector<std::weak_ptr<SoundChannel>> channels_;
};

} // namespace tulvaro
