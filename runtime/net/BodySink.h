#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace tulvaro {

// Where a request's body goes instead of memory. The client calls a sink on the loop thread only,
// and the sink calls back on the loop thread only.
class BodySink {
public:
    virtual ~BodySink() = default;

    // Takes the next bytes of the body whole, or none of them while it has no room: the request
    // then waits until the sink calls its room callback.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual void setRoomCallback(std::function<void()> onRoom) = 0;
    // The body is complete; done runs once the sink has finished with it, never inside finish().
    virtual void finish(std::function<void()> done) = 0;
    // The request failed or was cancelled: nothing more comes, nothing the sink holds is kept, and
    // it calls back no more.
    virtual void abandon() = 0;
};

} // namespace tulvaro
