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

// One of the five sections: its menu button and handler, the menu's frame label for it, its
// folder on the content server and in storage, the stem of its file names, and its pages in
// page order.
struct Section {
    std::string_view name;
    std::string_view button;
    std::string_view handler;
    std::string_view label;
    std::string_view folder;
    std::string_view stem;
    std::vector<PageRow> pages;

    int movieCount() const;
    // "Aqsaa_001.swf": the stem, "_", the movie number in three digits, ".swf".
    std::string fileName(int movieNumber) const;
};

} // namespace tulvaro
