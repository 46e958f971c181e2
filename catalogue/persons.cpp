#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& persons() {
    static const Section section{"Persons",
                                 "Persons",
                                 "gotoPersons",
                                 "s02",
                                 "Persons",
                                 "Persons",
                                 {
                                     {"Symbol10copy29_43", 6, 1},
                                     {"Symbol10copy25_44", 6, 7},
                                     {"Symbol10copy26_45", 6, 13},
                                     {"Symbol10copy27_46", 6, 19},
                                     {"Symbol10copy28_47", 2, 25},
                                 }};
    return section;
}

} // namespace tulvaro::catalogue
