#include "runtime/screen/StageWindow.h"

#include "runtime/platform/Runtime.h"
#include "runtime/screen/Letterbox.h"
#include "runtime/screen/TouchScreen.h"

#include <algorithm>

namespace tulvaro {

namespace {

Error failure(const std::string& what) {
    return Error::unavailable(what + ": " + SDL_GetError());
}

// Of the usable part of the display, the window takes at most this share, and is never drawn
// larger than the stage's own pixels at first: the user may make it larger.
constexpr double displayShare = 0.9;
// How soon an idle window notices input, and after how long without any it counts as idle.
constexpr auto idlePeriod = std::chrono::milliseconds(50);
constexpr auto idleAfter = std::chrono::seconds(1);

} // namespace

StageWindow::Video::~Video() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Result<std::unique_ptr<StageWindow>> StageWindow::open(Runtime& runtime, StageCanvas& canvas,
                                                       const std::string& title) {
    // The app says when the device must stay awake; until it does, the screen saver may run.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return failure("cannot open the display");
    // From here on the window owns the video subsystem, and gives it back however it ends.
    std::unique_ptr<StageWindow> window(new StageWindow(runtime, canvas));
    TRY(window->show(title));
    return window;
}

StageWindow::StageWindow(Runtime& runtime, StageCanvas& canvas)
    : runtime_(runtime), canvas_(canvas), timer_(runtime.loop(), [this] { service(); }) {}

Result<void> StageWindow::show(const std::string& title) {
    StageCanvas& canvas = canvas_;
    double scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        scale = std::min(
            {1.0, displayShare * usable.w / canvas.width(), displayShare * usable.h / canvas.height()});
    }
    int width = std::max(1, static_cast<int>(canvas.width() * scale));
    int height = std::max(1, static_cast<int>(canvas.height() * scale));
    window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_)
        return failure("cannot open the window");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_)
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_)
        return failure("cannot draw into the window");
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     canvas.width(), canvas.height()));
    if (!texture_)
        return failure("cannot make the window's picture");

    SDL_DisplayMode mode;
    int hertz =
        SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    refreshPeriod_ = std::chrono::duration_cast<EventLoop::Clock::duration>(std::chrono::seconds(1)) / hertz;
    timer_.start(EventLoop::Clock::duration::zero());
    return {};
}

StageWindow::~StageWindow() = default;

void StageWindow::service() {
    auto now = EventLoop::Clock::now();
    // While something happens the window keeps up with the display; a second after the last
    // input or change it looks less often, which an idle screen hardly pays for.
    auto period = now - lastActivity_ < idleAfter ? refreshPeriod_ : idlePeriod;
    timer_.start(period);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
        lastActivity_ = now;
    }
    IdleMode idle = runtime_.application().idleMode();
    if (idleMode_ != idle) {
        idleMode_ = idle;
        if (idle == IdleMode::KeepAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    if (canvas_.update() || exposed_) {
        present();
        lastActivity_ = now;
    }
}

std::pair<int, int> StageWindow::stagePoint(int windowX, int windowY) const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    return Letterbox::fit(width, height, canvas_.width(), canvas_.height()).toStage(windowX, windowY);
}

void StageWindow::handle(const SDL_Event& event) {
    // Input reaches the app as the device's events do: queued on the loop, delivered between
    // frames.
    auto& loop = runtime_.loop();
    Stage& stage = runtime_.stage();
    Application& app = runtime_.application();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            pressedAt_ = stagePoint(event.button.x, event.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && pressedAt_) {
            auto [fromX, fromY] = *pressedAt_;
            auto [toX, toY] = stagePoint(event.button.x, event.button.y);
            pressedAt_.reset();
            loop.post([&stage, fromX, fromY, toX, toY] { TouchScreen(stage).drag(fromX, fromY, toX, toY); });
        }
        break;
    case SDL_MOUSEWHEEL: {
        int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        int mouseX = 0, mouseY = 0;
        SDL_GetMouseState(&mouseX, &mouseY);
        auto [x, y] = stagePoint(mouseX, mouseY);
        loop.post([&stage, x, y, steps] { TouchScreen(stage).wheel(x, y, steps); });
        break;
    }
    case SDL_KEYDOWN:
        if (!event.key.repeat &&
            (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_BACKSPACE ||
             event.key.keysym.sym == SDLK_AC_BACK))
            loop.post([&app] { app.dispatchKeyDown(Keyboard::Back); });
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            loop.post([&app] { app.dispatchActivate(); });
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            loop.post([&app] { app.dispatchDeactivate(); });
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            exposed_ = true;
        break;
    case SDL_QUIT:
        loop.post([&app] { app.exit(); });
        break;
    default:
        break;
    }
}

void StageWindow::present() {
    exposed_ = false;
    SDL_Surface& frame = canvas_.surface();
    SDL_UpdateTexture(texture_.get(), nullptr, frame.pixels, frame.pitch);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    Rect view = Letterbox::fit(width, height, canvas_.width(), canvas_.height()).view;
    SDL_Rect target{view.x, view.y, view.width, view.height};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    SDL_RenderPresent(renderer_.get());
}

} // namespace tulvaro
