#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& aqsa() {
    static const Section section{"Aqsa",
                                 "Aqsaa",
                                 "gotoAqsaa",
                                 "s01",
                                 "Aqsa",
                                 "Aqsaa",
                                 {
                                     {"Symbol10_28", 6, 1},
                                     {"Symbol10copy_39", 6, 7},
                                     {"Symbol10copy2_40", 2, 13},
                                 }};
    return section;
}

} // namespace tulvaro::catalogue
