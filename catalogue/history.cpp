#include "catalogue/Catalogue.h"

namespace tulvaro::catalogue {

const Section& history() {
    static const Section section{"History",
                                 "History",
                                 "gotoHistory",
                                 "s04",
                                 "History",
                                 "History",
                                 {
                                     {"Symbol10copy35_57", 6, 1},
                                     {"Symbol10copy36_58", 6, 7},
                                     {"Symbol10copy37_59", 4, 13},
                                 }};
    return section;
}

} // namespace tulvaro::catalogue
