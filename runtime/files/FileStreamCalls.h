#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace tulvaro {

// The system calls through which a FileStream writes a file. A stream makes the system's own
// unless it is given others: tests record the calls, make one fail as a full or broken disk would,
// or stop in one to see what a crash at that moment leaves behind. Each returns what its system
// call returns and sets errno as it does.
class FileStreamCalls {
public:
    virtual ~FileStreamCalls() = default;

    // A file without a name in the folder (O_TMPFILE), which is gone at close unless linked in.
    virtual int openUnnamed(const char* folder);
    // A named file from a mkostemp pattern, where the file system has no unnamed files.
    virtual int openNamed(char* pattern);
    virtual ssize_t write(int descriptor, const void* data, std::size_t size);
    // Starts the disk writing the range out, without waiting for it (sync_file_range).
    virtual int startWriteback(int descriptor, std::uint64_t offset, std::uint64_t length);
    virtual int fsync(int descriptor);
    // Gives the unnamed file open at descriptor the name path; fails with EEXIST where path is taken.
    virtual int link(int descriptor, const char* path);
    virtual int rename(const char* from, const char* to);
    // Makes the names in the folder survive a power cut.
    virtual int syncFolder(const char* folder);

    static FileStreamCalls& system();
};

} // namespace tulvaro
