#pragma once

#include "runtime/base/Result.h"

#include <string>

namespace tulvaro::test {

// "" for a success, else the error's trace word: what a table of cases compares.
template <typename T> std::string reasonOf(const Result<T>& result) {
    return result ? std::string() : result.error().word();
}

} // namespace tulvaro::test
