/*
 * Derives a section's movie count and file names from its row, and fixes the menu order of the
 * rows.
 */
#include "catalogue/Catalogue.h"

#include <cstdio>

namespace tulvaro {

int Section::movieCount() const {
    int count = 0;
    for (const auto& page : pages)
        count += page.slotCount;
    return count;
}

std::string Section::fileName(int movieNumber) const {
    char digits[16];
    // Pads to three digits, so 7 gives "007"; 1000 would keep all four.
    std::snprintf(digits, sizeof digits, "%03d", movieNumber);
    return std::string(stem) + "_" + digits + ".swf";
}

namespace catalogue {

const std::array<const Section*, 5>& sections() {
    static const std::array<const Section*, 5> all{&aqsa(), &persons(), &city(), &history(), &athaar()};
    return all;
}

} // namespace catalogue
} // namespace tulvaro
