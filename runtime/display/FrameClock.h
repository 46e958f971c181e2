#pragma once

#include <cstdint>

namespace tulvaro {

class Stage;

// The frame clock. One tick advances every playing clip on the display by one frame, parents
// before children and children in stacking order. A clip made or removed during a tick does not
// advance in it.
class FrameClock {
public:
    static void tick(Stage& stage);
    // Counts ticks from 1; 0 before the first. Clips made between ticks count as made in the
    // tick before.
    static std::uint64_t currentTick() { return tick_; }

private:
    static inline std::uint64_t tick_ = 0;
};

} // namespace tulvaro
