#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& city() {
    static const Section section{"City",
                                 "City",
                                 "gotoCity",
                                 "s03",
                                 "City",
                                 "City",
                                 {
                                     {"Symbol10copy30_50", 6, 1},
                                     {"Symbol10copy31_51", 6, 7},
                                     {"Symbol10copy32_52", 6, 13},
                                     {"Symbol10copy33_53", 6, 19},
                                     {"Symbol10copy34_54", 2, 25},
                                 }};
    return section;
}

} // namespace tulvaro::catalogue
