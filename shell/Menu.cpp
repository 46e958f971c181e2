/*
 * Builds the menu's timeline from the catalogue's sections and runs its buttons and the permission
 * request. The constructor places the parts and attaches two scripts per section: one rewires the
 * buttons, the other halts the playhead. A tap on a wired button enters gotoSection(), which moves
 * the playhead to that section's label. The permission request follows its own path, from
 * Permissions() through onStage() to onClick().
 */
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

    // The factory keeps a reference to the catalogue's own Section, so that entry must outlive the
    // menu. Index 0 becomes "pager1", the name arrangeMenu() uses too.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& section = *sections[i];
        addLabel(section.labelFrame, std::string(section.label));
        place("pager" + std::to_string(i + 1), section.labelFrame, section.stopFrame, [&section] {
            return DisplayObject::make<SectionPager>(std::string(section.pagerClass), section);
        });
    }
    // Unlike the pagers, the buttons span all frames, since wire() and gotoSection() use every
    // slot of buttons_ without a null check. The index is not checked either, so the catalogue may
    // hold at most five sections.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        place(std::string(sections[i]->button), 1, art::menuFrames, makeSectionButton,
              [this, i](const auto& object) { buttons_[i] = std::static_pointer_cast<MovieClip>(object); });
    }
    art::arrangeMenu(*this);

    for (std::size_t i = 0; i < sections.size(); ++i) {
        addFrameScript(sections[i]->wiringFrame, [this, i] {
            // Aqsa's wiring frame is also the menu's first pass: it arms the permission request and
            // selects Aqsa, which no tap has done yet.
            if (i == 0) {
                Permissions();
                buttons_[0]->gotoAndStop(2);
            }
            wire(i);
        });
        addFrameScript(sections[i]->stopFrame, [this] { stop(); });
    }
}

// A menu already on the stage has no arrival left to wait for, so the setup runs at once.
void Menu::Permissions() {
    if (stage() != nullptr) {
        onStage();
        return;
    }
    addedToStage().connect(this, "onStage", &Menu::onStage);
}

void Menu::onStage() {
    auto self = shared_from_this();
    // Disconnected so that a later return to the stage does not repeat the setup. Permissions()
    // can still call it directly, which replaces F_.
    addedToStage().remove(this, "onStage");
    // F_ must be set before the stage's taps are connected, because onClick() uses it unchecked.
    F_ = std::make_shared<PermissionFile>(
        Runtime::current().files().storageDirectory().resolve("somefile.txt").devicePath());
    F_->permissionStatus().connect(this, "onPerm", &Menu::onPerm);
    // Every tap anywhere reaches the stage after the tapped object's own handlers.
    if (Stage* stage = this->stage())
        stage->taps().connect(this, "onClick", &Menu::onClick);
}

void Menu::onClick(const TapEvent&) {
    F_->requestPermission();
}

void Menu::onPerm(PermissionStatus) {}

// The selected button is found by comparing pointers, so the argument must be the catalogue's own
// entry; an equal copy would select none. For the third section the buttons go to frames 1, 1, 2,
// 1, 1.
void Menu::gotoSection(const Section* section) {
    Runtime::current().sounds().stopAll();
    gotoAndPlay(section->label);
    const auto& sections = catalogue::sections();
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->gotoAndStop(sections[i] == section ? 2 : 1);
}

// The shown section's button loses its handler, so tapping it does not restart the section. Moving
// from section 0 to 1 gives button 0 its handler back and takes away button 1's.
void Menu::wire(std::size_t shown) {
    const auto& sections = catalogue::sections();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const Section* section = sections[i];
        if (i == shown)
            buttons_[i]->taps().remove(this, section->handler);
        else
            buttons_[i]->taps().connect(this, std::string(section->handler), &Menu::gotoSection, section);
    }
}

} // namespace tulvaro
