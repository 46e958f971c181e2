/*
 * Builds the City row on the first call and returns that same object afterwards.
 */
#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& city() {
    // The label frame 527 follows Persons' stop frame 526. Four pages of six and one of two make
    // 26 movies, the number the last slot reaches too: 25 + 2 - 1.
    static const Section section{
        .name = "City",
        .button = "City",
        .handler = "gotoCity",
        .label = "s03",
        .folder = "City",
        .stem = "City",
        .labelFrame = 527,
        .wiringFrame = 536,
        .stopFrame = 783,
        .pagerClass = "Symbol4copy3_41",
        .pages =
            {
                {.className = "Symbol10copy30_50", .slotCount = 6, .firstMovie = 1},
                {.className = "Symbol10copy31_51", .slotCount = 6, .firstMovie = 7},
                {.className = "Symbol10copy32_52", .slotCount = 6, .firstMovie = 13},
                {.className = "Symbol10copy33_53", .slotCount = 6, .firstMovie = 19},
                {.className = "Symbol10copy34_54", .slotCount = 2, .firstMovie = 25},
            },
    };
    return section;
}

} // namespace tulvaro::catalogue
