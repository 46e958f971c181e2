#pragma once

#include "runtime/base/Result.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace tulvaro {
class Runtime;
class StageCanvas;
} // namespace tulvaro

namespace tulvaro::host {

// The host's commands for the screen and the touch screen, the same in every mode: `click X Y`,
// `drag X1 Y1 X2 Y2`, `bounds PATH` and `screenshot FILE`, in stage pixels.
class ScreenCommands {
public:
    explicit ScreenCommands(Runtime& runtime);
    ~ScreenCommands();

    static bool handles(const std::string& command);
    // Runs one of them; returns what went wrong, or "" when it went well.
    std::string run(const std::string& command, const std::string& arguments, std::ostream& out);

    // The screen as pixels, made when first needed; the window shows the same one.
    Result<StageCanvas*> canvas();

private:
    Runtime& runtime_;
    std::unique_ptr<StageCanvas> canvas_;
};

} // namespace tulvaro::host
