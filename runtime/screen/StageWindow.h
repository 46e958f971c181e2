#pragma once

#include "runtime/base/Result.h"
#include "runtime/loop/EventLoop.h"
#include "runtime/loop/Timer.h"
#include "runtime/platform/Application.h"
#include "runtime/screen/SdlHandles.h"
#include "runtime/screen/StageCanvas.h"

#include <memory>
#include <optional>
#include <string>

namespace tulvaro {

class Runtime;

// The device's screen and touch screen as a desktop window. It shows the stage's canvas scaled
// to the window, and turns the pointer, the keys and the window's focus into the device's
// input: a click is a tap and a drag or a wheel step a swipe (see TouchScreen), Escape and
// Backspace are the hardware back key, focus is activation, closing the window exits the app.
// It runs on the runtime's loop: a timer at the display's refresh rate polls the window's events
// and redraws when the screen changed; on an idle screen it polls less often.
class StageWindow {
public:
    // Fails when there is no display or the window cannot be made.
    static Result<std::unique_ptr<StageWindow>> open(Runtime& runtime, StageCanvas& canvas,
                                                     const std::string& title);
    ~StageWindow();
    StageWindow(const StageWindow&) = delete;
    StageWindow& operator=(const StageWindow&) = delete;

private:
    // Gives back the video subsystem that open() started, when the window goes.
    struct Video {
        Video() = default;
        ~Video();
        Video(const Video&) = delete;
        Video& operator=(const Video&) = delete;
    };

    StageWindow(Runtime& runtime, StageCanvas& canvas);
    Result<void> show(const std::string& title);
    void service();
    void handle(const SDL_Event& event);
    std::pair<int, int> stagePoint(int windowX, int windowY) const;
    void present();

    Runtime& runtime_;
    StageCanvas& canvas_;
    Video video_;
    sdl::Window window_;
    sdl::Renderer renderer_;
    sdl::Texture texture_;
    EventLoop::Clock::duration refreshPeriod_;
    Timer timer_;
    std::optional<std::pair<int, int>> pressedAt_;
    std::optional<IdleMode> idleMode_;
    EventLoop::Clock::time_point lastActivity_ = EventLoop::Clock::now();
    bool exposed_ = true;
};

} // namespace tulvaro
