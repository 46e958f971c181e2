#pragma once

#include "runtime/display/MovieClip.h"
#include "runtime/platform/PermissionFile.h"

#include <array>
#include <memory>

namespace tulvaro {

struct Section;

// The menu movie `index`: the five section buttons, each section's span of frames with its
// pager, and the storage permission request that every tap makes once it is armed.
//
// The five menu handlers (`gotoAqsaa` … `gotoAthaar`) are one behaviour, gotoSection(), connected
// to each button under the handler name of its section's row.
class Menu : public MovieClip {
protected:
    // Made by DisplayObject::make() only, which enters the first frame once the object is built.
    Menu();

public:
    // The app's fixed names for the permission request and its file object.
    void Permissions();
    void onStage();
    void onClick(const TapEvent& event);
    void onPerm(PermissionStatus status);

    // The menu handler of a section: stops every sound, plays the menu from the section's label
    // and marks its button selected.
    void gotoSection(const Section* section);

    const std::shared_ptr<MovieClip>& button(std::size_t section) const { return buttons_[section]; }
    const std::shared_ptr<PermissionFile>& F() const { return F_; }

private:
    // Gives the four buttons other than the shown section's their handlers and takes the shown
    // section's away.
    void wire(std::size_t shown);

    std::array<std::shared_ptr<MovieClip>, 5> buttons_;
    std::shared_ptr<MovieClip> aa_;
    std::shared_ptr<MovieClip> ww_;
    std::shared_ptr<PermissionFile> F_;
};

} // namespace tulvaro
