#include "page/PageArt.h"

#include "runtime/display/HoldingClip.h"
#include "runtime/display/SimpleButton.h"
#include "runtime/display/TextField.h"

namespace tulvaro::art {

namespace {

std::shared_ptr<DisplayObject> holdingClip(const char* className, int frames) {
    return DisplayObject::make<HoldingClip>(className, frames);
}

} // namespace

std::shared_ptr<DisplayObject> makeBackButton() {
    return DisplayObject::make<SimpleButton>("BackButton");
}
std::shared_ptr<DisplayObject> makeMark() {
    return holdingClip("CheckMark", 1);
}
std::shared_ptr<DisplayObject> makeDownloadButton() {
    return DisplayObject::make<SimpleButton>("DownloadButton");
}
std::shared_ptr<DisplayObject> makeHighButton() {
    return holdingClip("QualityButton", 3);
}
std::shared_ptr<DisplayObject> makeLowButton() {
    return holdingClip("QualityButton", 2);
}
std::shared_ptr<DisplayObject> makeBusyIndicator() {
    return DisplayObject::make<MovieClip>("BusyIndicator", 12);
}
std::shared_ptr<DisplayObject> makeMovieContainer() {
    return DisplayObject::make<MovieClip>("MovieContainer", 1);
}
std::shared_ptr<DisplayObject> makePercentText() {
    return DisplayObject::make<TextField>("PercentText");
}

std::shared_ptr<DisplayObject> makeNoNetworkNotice() {
    return DisplayObject::make<HoldingClip>("NoNetworkNotice", 48, std::initializer_list<int>{1});
}

} // namespace tulvaro::art
