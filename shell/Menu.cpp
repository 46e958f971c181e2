#include "shell/Menu.h"

#include "catalogue/Catalogue.h"
#include "runtime/display/HoldingClip.h"
#include "runtime/files/DeviceFileSystem.h"
#include "runtime/platform/Runtime.h"
#include "shell/SectionPager.h"
#include "shell/ShellArt.h"
#include "shell/Symbol15_33.h"

namespace tulvaro {

namespace {

// A button is only ever sent to one of its two frames, and stays there.
std::shared_ptr<MovieClip> makeSectionButton() {
    return DisplayObject::make<HoldingClip>(std::string(art::sectionButtonClass), art::sectionButtonFrames);
}

} // namespace

Menu::Menu() : MovieClip("index", art::menuFrames) {
    const auto& sections = catalogue::sections();

    place("background", 1, art::menuFrames,
          [] { return DisplayObject::make<MovieClip>(std::string(art::menuBackgroundClass), 1); });
    place(
        "aa", 1, art::menuFrames,
        [] { return DisplayObject::make<MovieClip>(std::string(art::menuSwipeAreaClass), 1); },
        [this](const auto& object) { aa_ = std::static_pointer_cast<MovieClip>(object); });
    place(
        "ww", 1, art::menuFrames, [] { return DisplayObject::make<Symbol15_33>(); },
        [this](const auto& object) { ww_ = std::static_pointer_cast<MovieClip>(object); });

    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& section = *sections[i];
        const auto& span = art::menuSpans[i];
        addLabel(span.labelFrame, std::string(section.label));
        place("pager" + std::to_string(i + 1), span.labelFrame, span.stopFrame, [&section, i] {
            return DisplayObject::make<SectionPager>(std::string(art::pagerClasses[i]), section);
        });
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        place(std::string(sections[i]->button), art::sectionButtonFirstFrame, art::sectionButtonLastFrame,
              makeSectionButton,
              [this, i](const auto& object) { buttons_[i] = std::static_pointer_cast<MovieClip>(object); });
    }
    art::arrangeMenu(*this);

    addFrameScript(art::menuSpans[0].wiringFrame, [this] {
        Permissions();
        buttons_[0]->gotoAndStop(2);
        wire(0);
    });
    for (std::size_t i = 1; i < sections.size(); ++i)
        addFrameScript(art::menuSpans[i].wiringFrame, [this, i] { wire(i); });
    for (const auto& span : art::menuSpans)
        addFrameScript(span.stopFrame, [this] { stop(); });
}

void Menu::Permissions() {
    if (stage() != nullptr) {
        onStage();
        return;
    }
    addedToStage().add(shared_from_this(), "onStage", [this] { onStage(); });
}

void Menu::onStage() {
    auto self = shared_from_this();
    addedToStage().remove(this, "onStage");
    F_ = std::make_shared<PermissionFile>(
        Runtime::current().files().storageDirectory().resolve("somefile.txt").devicePath());
    F_->permissionStatus().add(self, "onPerm", [this](PermissionStatus status) { onPerm(status); });
    // Every tap anywhere reaches the stage after the tapped object's own handlers.
    if (Stage* stage = this->stage())
        stage->taps().add(self, "onClick", [this](const TapEvent& event) { onClick(event); });
}

void Menu::onClick(const TapEvent&) {
    F_->requestPermission();
}

void Menu::onPerm(PermissionStatus) {}

void Menu::gotoAqsaa(const TapEvent&) {
    gotoSection(0);
}
void Menu::gotoPersons(const TapEvent&) {
    gotoSection(1);
}
void Menu::gotoCity(const TapEvent&) {
    gotoSection(2);
}
void Menu::gotoHistory(const TapEvent&) {
    gotoSection(3);
}
void Menu::gotoAthaar(const TapEvent&) {
    gotoSection(4);
}

void Menu::gotoSection(std::size_t section) {
    Runtime::current().sounds().stopAll();
    gotoAndPlay(catalogue::sections()[section]->label);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->gotoAndStop(i == section ? 2 : 1);
}

void Menu::wire(std::size_t shown) {
    using Handler = void (Menu::*)(const TapEvent&);
    static constexpr std::array<Handler, 5> handlers{&Menu::gotoAqsaa, &Menu::gotoPersons, &Menu::gotoCity,
                                                     &Menu::gotoHistory, &Menu::gotoAthaar};
    auto self = shared_from_this();
    const auto& sections = catalogue::sections();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto name = sections[i]->handler;
        if (i == shown) {
            buttons_[i]->taps().remove(this, name);
        } else {
            Handler handler = handlers[i];
            buttons_[i]->taps().add(self, std::string(name),
                                    [this, handler](const TapEvent& e) { (this->*handler)(e); });
        }
    }
}

} // namespace tulvaro
