/*
 * Makes a uniquely named folder with mkdtemp, which fills in the X's in place, and deletes it on
 * destruction, ignoring errors because a destructor must not throw.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tulvaro::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tulvaro-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tulvaro::test
