#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tulvaro {

// One row of a section's page table: the page class, its slot count and the movie number of
// its first slot (slot k holds movie firstMovie + k - 1).
struct PageRow {
    std::string_view className;
    int slotCount = 0;
    int firstMovie = 1;
};

// One of the five sections, everything the app knows of it in one row: its menu button and the
// name of the button's handler, the menu's frame label for it and the frames of its span (where
// the label stands, the wiring frame and the stop frame), its folder on the content server and in
// storage, the stem of its file names, the class of its pager and its pages in page order, one per
// frame of the pager's strip.
//
// The class and handler names are fixed from outside the app (the menu movie and the drawn pages
// are made to them), odd as some look: `Symbol10copy29_43` is Persons page 1, not a typo.
struct Section {
    std::string_view name;
    std::string_view button;
    std::string_view handler;
    std::string_view label;
    std::string_view folder;
    std::string_view stem;
    int labelFrame = 0;
    int wiringFrame = 0;
    int stopFrame = 0;
    std::string_view pagerClass;
    std::vector<PageRow> pages;

    int stripLength() const { return static_cast<int>(pages.size()); }
    int movieCount() const;
    // "Aqsaa_001.swf": the stem, "_", the movie number in three digits, ".swf".
    std::string fileName(int movieNumber) const;
};

} // namespace tulvaro
