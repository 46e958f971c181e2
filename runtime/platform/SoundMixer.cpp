/*
 * Hands out playing channels and remembers them only weakly: whoever called play() owns the sound,
 * and the mixer can stop or count it while it lives.
 */
#include "runtime/platform/SoundMixer.h"

#include "runtime/base/Trace.h"

namespace tulvaro {

std::shared_ptr<SoundChannel> SoundMixer::play(std::string name) {
    auto channel = std::make_shared<SoundChannel>(std::move(name));
    // Dropped channels are swept at each play, so the list does not grow with every sound.
    std::erase_if(channels_, [](const auto& weak) { return weak.expired(); });
    channels_.push_back(channel);
    return channel;
}

void SoundMixer::stopAll() {
    for (auto& weak : channels_) {
        if (auto channel = weak.lock())
            channel->stop();
    }
    channels_.clear();
    trace_.emit("sounds stopped");
}

std::size_t SoundMixer::playingCount() const {
    std::size_t count = 0;
    for (const auto& weak : channels_) {
        auto channel = weak.lock();
        // A stopped channel that its owner still holds can be locked, so being alive is not enough
        // to count.
        if (channel && channel->playing())
            ++count;
    }
    return count;
}

} // namespace tulvaro
