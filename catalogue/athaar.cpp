#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& athaar() {
    static const Section section{"Athaar",
                                 "Athaar",
                                 "gotoAthaar",
                                 "s05",
                                 "Athaar",
                                 "Athaar",
                                 {
                                     {"Symbol10copy40_62", 6, 1},
                                     {"Symbol10copy41_63", 6, 7},
                                     {"Symbol10copy42_64", 6, 13},
                                     {"Symbol10copy43_65", 3, 19},
                                 }};
    return section;
}

} // namespace tulvaro::catalogue
