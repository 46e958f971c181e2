/*
 * Builds the Athaar row on the first call and returns that same object afterwards.
 */
#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& athaar() {
    // The label frame 1033 follows History's stop frame 1032. The last page has three slots from
    // movie 19, so the section ends at 19 + 3 - 1 = 21.
    static const Section section{
        .name = "Athaar",
        .button = "Athaar",
        .handler = "gotoAthaar",
        .label = "s05",
        .folder = "Athaar",
        .stem = "Athaar",
        .labelFrame = 1033,
        .wiringFrame = 1034,
        .stopFrame = 1283,
        .pagerClass = "Symbol4copy3_41",
        .pages =
            {
                {.className = "Symbol10copy40_62", .slotCount = 6, .firstMovie = 1},
                {.className = "Symbol10copy41_63", .slotCount = 6, .firstMovie = 7},
                {.className = "Symbol10copy42_64", .slotCount = 6, .firstMovie = 13},
                {.className = "Symbol10copy43_65", .slotCount = 3, .firstMovie = 19},
            },
    };
    return section;
}

} // namespace tulvaro::catalogue
