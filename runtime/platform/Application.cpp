#include "runtime/platform/Application.h"

#include "runtime/base/Trace.h"

namespace tulvaro {

void Application::setIdleMode(IdleMode mode) {
    idleMode_ = mode;
    Trace::emit(mode == IdleMode::KeepAwake ? "idle keep-awake" : "idle normal");
}

void Application::exit() {
    if (exitRequested_)
        return;
    exitRequested_ = true;
    Trace::emit("exit");
}

} // namespace tulvaro
