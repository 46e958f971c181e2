#include "shell/PageStrip.h"

#include "catalogue/Section.h"
#include "runtime/platform/Runtime.h"
#include "shell/ShellArt.h"

namespace tulvaro {

PageStrip::PageStrip(const Section& section)
    : MovieClip(std::string(art::pageStripClass), section.stripLength()) {
    holdOnEveryFrame();
    for (std::size_t p = 0; p < section.pages.size(); ++p) {
        int frame = static_cast<int>(p) + 1;
        std::string className(section.pages[p].className);
        place("", frame, frame, [className]() -> std::shared_ptr<DisplayObject> {
            if (auto page = Runtime::current().classes().create(className))
                return page;
            // A class missing from the code domain shows as an empty strip frame; it cannot end
            // the app from inside a frame script.
            return DisplayObject::make<MovieClip>(className, 1);
        });
    }
}

} // namespace tulvaro
