#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tulvaro {

// Why an operation failed. Each reason prints as the short word that traces and messages show
// ("no-space", "escapes-device", "status-404"); the reasons that carry a number (an errno nobody
// named, an HTTP status, a curl code) print it in the word.
enum class ErrorCode {
    // Files and paths.
    NoSpace,
    NotADirectory,
    IsADirectory,
    NotFound,
    PermissionDenied,
    ReadOnly,
    NameTooLong,
    SymlinkLoop,
    IoError,
    OtherErrno, // detail: the errno
    InvalidPath,
    NotAbsolute,
    NotRelative,
    EscapesDevice,
    EscapesPackage,
    NoDeviceRoot,
    NoPackage,
    NotARegularFile,
    AlreadyOpen,
    NotOpen,
    NotReadable,
    NotWritable,
    // Sizes and memory.
    TooLarge,
    NoMemory,
    // Network.
    HttpStatus, // detail: the status
    ConnectionRefused,
    UnknownHost,
    Timeout,
    ShortBody,
    Reset,
    EmptyReply,
    TooManyRedirects,
    RedirectOffBase,
    BadUrl,
    Tls,
    NoHandle,
    OtherCurl, // detail: the curl code
    // Contents: a movie container or a manifest that says something wrong; the message says what.
    Malformed,
    // A facility of the desktop the host needs (a display, a font, a surface); the message says which.
    Unavailable,
};

class Error {
public:
    // Implicit, as the conversions of Result are: `return ErrorCode::NotOpen;`.
    Error(ErrorCode code, int detail = 0) : code_(code), detail_(detail) {}
    static Error fromErrno(int error);
    // The detail is the reporter's own, such as the line that is wrong.
    static Error malformed(std::string message, int detail = 0) {
        Error error(ErrorCode::Malformed, detail);
        error.message_ = std::move(message);
        return error;
    }

    static Error unavailable(std::string message) {
        Error error(ErrorCode::Unavailable);
        error.message_ = std::move(message);
        return error;
    }

    ErrorCode code() const { return code_; }
    int detail() const { return detail_; }
    // The trace word: "no-space", "errno-75", "status-404", "malformed".
    std::string word() const;
    // What a person reads: the message of a malformed input, the word otherwise.
    std::string message() const { return message_.empty() ? word() : message_; }

    bool operator==(const Error& other) const = default;

private:
    ErrorCode code_;
    int detail_ = 0;
    std::string message_;
};

// The value of an operation whose caller must decide what a failure means, or why it failed.
template <typename T> class [[nodiscard]] Result {
public:
    // Implicit, so that a function returns its value or its error as it is: `return bytes;`.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
    Result(ErrorCode code) : Result(Error(code)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T release_value() {
        assert(ok());
        return std::move(std::get<0>(state_));
    }
    const Error& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }
    Error release_error() {
        assert(!ok());
        return std::move(std::get<1>(state_));
    }

private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}
    Result(ErrorCode code) : Result(Error(code)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void release_value() {}
    const Error& error() const {
        assert(failed_);
        return error_;
    }
    Error release_error() {
        assert(failed_);
        return std::move(error_);
    }

private:
    Error error_{ErrorCode::IoError};
    bool failed_ = false;
};

} // namespace tulvaro

// Evaluates a Result; on failure returns its error from the enclosing function, otherwise gives
// its value (nothing for Result<void>). A GNU statement expression, as GCC and clang both offer.
#define TRY(expression)                                                                                      \
    ({                                                                                                       \
        auto _tryResult = (expression);                                                                      \
        if (!_tryResult.ok())                                                                                \
            return _tryResult.release_error();                                                               \
        _tryResult.release_value();                                                                          \
    })
