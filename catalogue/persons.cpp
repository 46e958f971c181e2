/*
 * Builds the Persons row on the first call and returns that same object afterwards.
 */
#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& persons() {
    // The label frame 268 follows Aqsa's stop frame 267. A page's firstMovie has to move along
    // with the slot counts before it: the fifth page starts at 4 * 6 + 1 = 25.
    static const Section section{
        .name = "Persons",
        .button = "Persons",
        .handler = "gotoPersons",
        .label = "s02",
        .folder = "Persons",
        .stem = "Persons",
        .labelFrame = 268,
        .wiringFrame = 275,
        .stopFrame = 526,
        .pagerClass = "Symbol4copy3_41",
        .pages =
            {
                {.className = "Symbol10copy29_43", .slotCount = 6, .firstMovie = 1},
                {.className = "Symbol10copy25_44", .slotCount = 6, .firstMovie = 7},
                {.className = "Symbol10copy26_45", .slotCount = 6, .firstMovie = 13},
                {.className = "Symbol10copy27_46", .slotCount = 6, .firstMovie = 19},
                {.className = "Symbol10copy28_47", .slotCount = 2, .firstMovie = 25},
            },
    };
    return section;
}

} // namespace tulvaro::catalogue
