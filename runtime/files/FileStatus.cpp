/*
 * Maps the errno of a failed system call to a failure with a short reason.
 */
#include "runtime/files/FileStatus.h"

#include <cerrno>

namespace tulvaro {

FileStatus FileStatus::fromErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return failure("no-space");
    case ENOTDIR:
        return failure("not-a-directory");
    case EISDIR:
        return failure("is-a-directory");
    case ENOENT:
        return failure("not-found");
    case EACCES:
    case EPERM:
        return failure("permission-denied");
    case EROFS:
        return failure("read-only");
    case ENAMETOOLONG:
        return failure("name-too-long");
    case ELOOP:
        return failure("symlink-loop");
    case EIO:
        return failure("io-error");
    default:
        // Keeps the number, so an unlisted 16 gives "errno-16"; the reason must not be empty,
        // because ok() takes that for success.
        return failure("errno-" + std::to_string(error));
    }
}

} // namespace tulvaro
