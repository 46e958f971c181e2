/*
 * Builds the Aqsa row on the first call and returns that same object afterwards.
 */
#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& aqsa() {
    // Each firstMovie is the one before plus its slotCount: 1 + 6 = 7, 7 + 6 = 13, ending at movie
    // 14.
    static const Section section{
        .name = "Aqsa",
        .button = "Aqsaa",
        .handler = "gotoAqsaa",
        .label = "s01",
        .folder = "Aqsa",
        .stem = "Aqsaa",
        .labelFrame = 1,
        .wiringFrame = 3,
        .stopFrame = 267,
        .pagerClass = "Symbol4_26",
        .pages =
            {
                {.className = "Symbol10_28", .slotCount = 6, .firstMovie = 1},
                {.className = "Symbol10copy_39", .slotCount = 6, .firstMovie = 7},
                {.className = "Symbol10copy2_40", .slotCount = 2, .firstMovie = 13},
            },
    };
    return section;
}

} // namespace tulvaro::catalogue
