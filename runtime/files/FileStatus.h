#pragma once

#include <string>
#include <utility>

namespace tulvaro {

// The outcome of a file operation. A failure carries a short reason ("no-space",
// "not-a-directory", "escapes-device" ...) that callers can test and traces can print.
class FileStatus {
public:
    static FileStatus success() { return FileStatus(); }
    static FileStatus failure(std::string reason) { return FileStatus(std::move(reason)); }
    // The reason for a failed system call's errno.
    static FileStatus fromErrno(int error);

    bool ok() const { return reason_.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& reason() const { return reason_; }

private:
    FileStatus() = default;
    explicit FileStatus(std::string reason) : reason_(std::move(reason)) {}

    std::string reason_;
};

// A value that a file operation produced, or why it could not.
template <class T> struct FileResult {
    T value{};
    FileStatus status = FileStatus::success();

    bool ok() const { return status.ok(); }
};

} // namespace tulvaro
