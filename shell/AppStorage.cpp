/*
 * Returns one fixed absolute path, without creating or checking the directory.
 */
#include "shell/AppStorage.h"

namespace tulvaro {

std::string appStorageDirectory() {
    return "/data/data/tulvaro/files";
}

} // namespace tulvaro
