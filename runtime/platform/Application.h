#pragma once

#include "runtime/base/ListenerList.h"
#include "runtime/base/Trace.h"

namespace tulvaro {

enum class IdleMode { Normal, KeepAwake };

struct KeyEvent {
    int keyCode = 0;
};

// Key codes the device reports.
namespace Keyboard {
inline constexpr int Back = 16777238;
}

// The application object: activation, keys, the device's idle mode and exit.
class Application {
public:
    explicit Application(const Trace& trace) : trace_(trace) {}

    ListenerList<>& activate() { return activate_; }
    ListenerList<>& deactivate() { return deactivate_; }
    ListenerList<const KeyEvent&>& keyDown() { return keyDown_; }

    void dispatchActivate() { activate_.dispatch(); }
    void dispatchDeactivate() { deactivate_.dispatch(); }
    void dispatchKeyDown(int keyCode) { keyDown_.dispatch(KeyEvent{keyCode}); }

    IdleMode idleMode() const { return idleMode_; }
    void setIdleMode(IdleMode mode);

    // Ends the app: the host stops at once after the handler that asked for it returns.
    void exit();
    bool exitRequested() const { return exitRequested_; }

private:
    ListenerList<> activate_;
    ListenerList<> deactivate_;
    ListenerList<const KeyEvent&> keyDown_;
    const Trace& trace_;
    IdleMode idleMode_ = IdleMode::Normal;
    bool exitRequested_ = false;
};

} // namespace tulvaro
