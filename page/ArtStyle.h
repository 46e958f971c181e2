#pragma once

// The style of the app's drawn art, shared by the shell's and the pages' looks: a dark screen
// with light text, one accent for what can be done next.

#include "runtime/display/Look.h"

#include <string>

namespace tulvaro::art {

// A line of text, centred unless said otherwise.
inline Label label(std::string text, Rect rect, Color color, int size, bool bold = false,
                   Label::Align align = Label::Align::Center) {
    return Label{std::move(text), rect, color, size, bold, align};
}

} // namespace tulvaro::art

namespace tulvaro::art::palette {

inline constexpr Color screen{16, 20, 24};
inline constexpr Color bar{24, 32, 40};
inline constexpr Color card{30, 38, 47};
inline constexpr Color edge{58, 70, 84};
inline constexpr Color text{241, 245, 249};
inline constexpr Color muted{138, 151, 166};
inline constexpr Color faint{107, 119, 134};
inline constexpr Color accent{52, 120, 246};
inline constexpr Color accentSoft{127, 178, 255};
inline constexpr Color selected{34, 58, 96};
inline constexpr Color low{14, 159, 143};
inline constexpr Color play{34, 165, 91};
inline constexpr Color alarm{192, 57, 43};
inline constexpr Color black{0, 0, 0};
inline constexpr Color track{58, 64, 72};
inline constexpr Color white{255, 255, 255};
inline constexpr Color clear{0, 0, 0, 0};

} // namespace tulvaro::art::palette
