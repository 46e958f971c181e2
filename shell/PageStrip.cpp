#include "shell/PageStrip.h"

#include "catalogue/Section.h"
#include "runtime/platform/Runtime.h"
#include "shell/ShellArt.h"

#include <stdexcept>

namespace tulvaro {

PageStrip::PageStrip(const Section& section)
    : MovieClip(std::string(art::pageStripClass), section.stripLength()) {
    holdOnEveryFrame();
    for (std::size_t p = 0; p < section.pages.size(); ++p) {
        int frame = static_cast<int>(p) + 1;
        std::string className(section.pages[p].className);
        place("", frame, frame, [className] {
            auto page = Runtime::current().classes().create(className);
            if (!page)
                throw std::logic_error("page class " + className + " is not in the app");
            return page;
        });
    }
}

} // namespace tulvaro
