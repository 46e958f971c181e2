#pragma once

#include "runtime/display/Rect.h"

#include <cmath>
#include <utility>

namespace tulvaro {

// The stage scaled to fit an output as large as it can, its shape kept and the rest left as bars,
// and the way back from the output's points to stage pixels.
struct Letterbox {
    Rect view;
    double scale = 1;

    static Letterbox fit(int outputWidth, int outputHeight, int stageWidth, int stageHeight) {
        Letterbox box;
        if (stageWidth <= 0 || stageHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
            return box;
        box.scale = std::min(static_cast<double>(outputWidth) / stageWidth,
                             static_cast<double>(outputHeight) / stageHeight);
        int width = static_cast<int>(std::lround(stageWidth * box.scale));
        int height = static_cast<int>(std::lround(stageHeight * box.scale));
        box.view = {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
        return box;
    }

    // Points on the bars map to the stage's edges' far side, off the stage, where nothing is hit.
    std::pair<int, int> toStage(int x, int y) const {
        return {static_cast<int>(std::floor((x - view.x) / scale)),
                static_cast<int>(std::floor((y - view.y) / scale))};
    }
};

} // namespace tulvaro
