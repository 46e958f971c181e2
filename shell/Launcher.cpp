#include "shell/Launcher.h"

#include "runtime/platform/Application.h"
#include "runtime/platform/Runtime.h"
#include "shell/ShellArt.h"

namespace tulvaro {

Launcher::Launcher() : MovieClip("Start", art::launcherFrames) {
    // Also on the last frame, beneath the menu: a menu that cannot be loaded leaves the launcher's
    // own content on the screen.
    place("splash", 2, art::launcherFrames, [] {
        return DisplayObject::make<MovieClip>(std::string(art::launcherSplashClass),
                                              art::launcherSplashFrames);
    });
    art::arrangeLauncher(*this);
    addFrameScript(1, [this] { frame1(); });
    addFrameScript(art::launcherLoadFrame, [this] { frame95(); });
}

void Launcher::frame1() {
    // The application object holds these weakly: they do not keep the launcher alive.
    auto& app = Runtime::current().application();
    app.activate().connect(this, "handleActivate", &Launcher::handleActivate);
    app.keyDown().connect(this, "handleKeys", &Launcher::handleKeys);
}

void Launcher::handleActivate() {
    Runtime::current().application().setIdleMode(IdleMode::KeepAwake);
}

void Launcher::handleKeys(const KeyEvent& event) {
    if (event.keyCode == Keyboard::Back)
        Runtime::current().application().exit();
}

void Launcher::frame95() {
    stop();
    myLoader_ = DisplayObject::make<Loader>();
    myLoader_->setName("myLoader");
    url_ = URLRequest{std::string(art::menuFile)};
    myLoader_->load(url_);
    // On top of what this frame shows, at once; the menu appears in it when it has loaded.
    addChild(myLoader_);
}

} // namespace tulvaro
