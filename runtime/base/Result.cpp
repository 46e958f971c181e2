/*
 * Maps system error numbers to the program's own error codes, and each code to the fixed word that
 * traces show. The two switches meet in the codes that carry a number: fromErrno() stores an errno
 * it has no name for as the detail, and word() prints it back.
 */
#include "runtime/base/Result.h"

#include <cerrno>

namespace tulvaro {

// Expects the errno of a call that failed: 0 is not taken as success but becomes OtherErrno with
// detail 0. A named code drops the number and leaves the detail 0, so a full disk and an exceeded
// quota give errors that compare equal.
Error Error::fromErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return ErrorCode::NoSpace;
    case ENOTDIR:
        return ErrorCode::NotADirectory;
    case EISDIR:
        return ErrorCode::IsADirectory;
    case ENOENT:
        return ErrorCode::NotFound;
    case EACCES:
    case EPERM:
        return ErrorCode::PermissionDenied;
    case EROFS:
        return ErrorCode::ReadOnly;
    case ENAMETOOLONG:
        return ErrorCode::NameTooLong;
    case ELOOP:
        return ErrorCode::SymlinkLoop;
    case EIO:
        return ErrorCode::IoError;
    default:
        // The number is kept because the code alone would not tell one unnamed errno from another;
        // 75 prints as "errno-75".
        return Error(ErrorCode::OtherErrno, error);
    }
}

// Only OtherErrno, HttpStatus and OtherCurl print their detail. A new enumerator needs its case
// here, or it prints as "unknown"; the switch has no default, so compilers that warn about
// unhandled enumerators can point it out.
std::string Error::word() const {
    switch (code_) {
    case ErrorCode::NoSpace:
        return "no-space";
    case ErrorCode::NotADirectory:
        return "not-a-directory";
    case ErrorCode::IsADirectory:
        return "is-a-directory";
    case ErrorCode::NotFound:
        return "not-found";
    case ErrorCode::PermissionDenied:
        return "permission-denied";
    case ErrorCode::ReadOnly:
        return "read-only";
    case ErrorCode::NameTooLong:
        return "name-too-long";
    case ErrorCode::SymlinkLoop:
        return "symlink-loop";
    case ErrorCode::IoError:
        return "io-error";
    case ErrorCode::OtherErrno:
        return "errno-" + std::to_string(detail_);
    case ErrorCode::InvalidPath:
        return "invalid-path";
    case ErrorCode::NotAbsolute:
        return "not-absolute";
    case ErrorCode::NotRelative:
        return "not-relative";
    case ErrorCode::EscapesDevice:
        return "escapes-device";
    case ErrorCode::EscapesPackage:
        return "escapes-package";
    case ErrorCode::NoDeviceRoot:
        return "no-device-root";
    case ErrorCode::NoPackage:
        return "no-package";
    case ErrorCode::NotARegularFile:
        return "not-a-regular-file";
    case ErrorCode::AlreadyOpen:
        return "already-open";
    case ErrorCode::NotOpen:
        return "not-open";
    case ErrorCode::NotReadable:
        return "not-readable";
    case ErrorCode::NotWritable:
        return "not-writable";
    case ErrorCode::TooLarge:
        return "too-large";
    case ErrorCode::NoMemory:
        return "out-of-memory";
    case ErrorCode::HttpStatus:
        // An HttpStatus error with detail 404 gives "status-404"; one made from the code alone has
        // detail 0 and gives "status-0".
        return "status-" + std::to_string(detail_);
    case ErrorCode::ConnectionRefused:
        return "connection-refused";
    case ErrorCode::UnknownHost:
        return "unknown-host";
    case ErrorCode::Timeout:
        return "timeout";
    case ErrorCode::ShortBody:
        return "short-body";
    case ErrorCode::Reset:
        return "reset";
    case ErrorCode::EmptyReply:
        return "empty-reply";
    case ErrorCode::TooManyRedirects:
        return "too-many-redirects";
    case ErrorCode::RedirectOffBase:
        return "redirect-off-base";
    case ErrorCode::BadUrl:
        return "bad-url";
    case ErrorCode::Tls:
        return "tls";
    case ErrorCode::NoHandle:
        return "no-handle";
    case ErrorCode::OtherCurl:
        return "curl-" + std::to_string(detail_);
    case ErrorCode::Malformed:
        return "malformed";
    case ErrorCode::Unavailable:
        return "unavailable";
    }
    return "unknown";
}

} // namespace tulvaro
