/*
 * Builds the History row on the first call and returns that same object afterwards.
 */
#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& history() {
    // The label frame 784 follows City's stop frame 783. Slot counts 6 + 6 + 4 give 16 movies, the
    // last being 13 + 4 - 1.
    static const Section section{
        .name = "History",
        .button = "History",
        .handler = "gotoHistory",
        .label = "s04",
        .folder = "History",
        .stem = "History",
        .labelFrame = 784,
        .wiringFrame = 785,
        .stopFrame = 1032,
        .pagerClass = "Symbol4copy3_41",
        .pages =
            {
                {.className = "Symbol10copy35_57", .slotCount = 6, .firstMovie = 1},
                {.className = "Symbol10copy36_58", .slotCount = 6, .firstMovie = 7},
                {.className = "Symbol10copy37_59", .slotCount = 4, .firstMovie = 13},
            },
    };
    return section;
}

} // namespace tulvaro::catalogue
