/*
 * Records the idle mode, traced on every call even if unchanged, and an exit request, traced only
 * the first time.
 */
#include "runtime/platform/Application.h"

#include "runtime/base/Trace.h"

namespace tulvaro {

void Application::setIdleMode(IdleMode mode) {
    idleMode_ = mode;
    trace_.emit(mode == IdleMode::KeepAwake ? "idle keep-awake" : "idle normal");
}

void Application::exit() {
    if (exitRequested_)
        return;
    exitRequested_ = true;
    trace_.emit("exit");
}

} // namespace tulvaro
