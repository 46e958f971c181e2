/*
 * Carries out screen commands given as a name and the text after it. run parses that text, then
 * sends a touch to the stage, prints the rectangle of an object found by path, or writes the
 * canvas to a file. An empty string means success, and any other is the message to show.
 */
#include "host/ScreenCommands.h"

#include "host/ObjectPath.h"
#include "host/ParseNumber.h"
#include "runtime/platform/Runtime.h"
#include "runtime/screen/HitTest.h"
#include "runtime/screen/StageCanvas.h"
#include "runtime/screen/TouchScreen.h"

#include <ostream>
#include <sstream>
#include <vector>

namespace tulvaro::host {

namespace {

// Exactly count whole numbers, or nothing.
std::optional<std::vector<int>> numbers(const std::string& text, std::size_t count) {
    // With a count of 2, "10 20" is accepted, while "10", "10 20 30" and "10 2.5" are refused,
    // since each word must be a whole number to its last character.
    std::istringstream in(text);
    std::vector<int> values;
    std::string word;
    while (in >> word) {
        std::optional<int> value = parseNumber<int>(word);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    if (values.size() != count)
        return std::nullopt;
    return values;
}

} // namespace

ScreenCommands::ScreenCommands(Runtime& runtime) : runtime_(runtime) {}

// Defined here because destroying canvas_ needs the complete StageCanvas, which the header only
// declares.
ScreenCommands::~ScreenCommands() = default;

bool ScreenCommands::handles(const std::string& command) {
    return command == "click" || command == "drag" || command == "bounds" || command == "screenshot";
}

Result<StageCanvas*> ScreenCommands::canvas() {
    // A failed creation returns before canvas_ is set, so the next call tries again. The pointer
    // handed out stays owned by this object and must not outlive it.
    if (!canvas_)
        canvas_ = TRY(StageCanvas::create(runtime_.stage()));
    return canvas_.get();
}

std::string ScreenCommands::run(const std::string& command, const std::string& arguments, std::ostream& out) {
    Stage& stage = runtime_.stage();
    if (command == "click") {
        auto point = numbers(arguments, 2);
        if (!point)
            return "click needs a stage point X Y, not '" + arguments + "'";
        TouchScreen(stage).click((*point)[0], (*point)[1]);
        return {};
    }
    if (command == "drag") {
        auto points = numbers(arguments, 4);
        if (!points)
            return "drag needs two stage points X1 Y1 X2 Y2, not '" + arguments + "'";
        const auto& p = *points;
        TouchScreen(stage).drag(p[0], p[1], p[2], p[3]);
        return {};
    }
    if (command == "bounds") {
        if (arguments.empty())
            return "bounds needs a path";
        auto match = findByPath(stage, arguments);
        if (!match.object)
            return "bounds: " + match.error;
        Rect rect = stageRect(*match.object);
        out << rect.x << ' ' << rect.y << ' ' << rect.width << ' ' << rect.height << '\n';
        return {};
    }
    // Whatever command was not matched above is taken for a screenshot, so callers check handles()
    // first.
    if (arguments.empty())
        return "screenshot needs a file name";
    Result<StageCanvas*> screen = canvas();
    // A canvas that could not be made and a file that could not be written end in the same message
    // below.
    Result<void> written = screen ? (*screen)->writePng(arguments) : screen.error();
    if (!written)
        return "screenshot: " + arguments + ": " + written.error().message();
    return {};
}

} // namespace tulvaro::host
