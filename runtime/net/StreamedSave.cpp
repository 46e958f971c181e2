#include "runtime/net/StreamedSave.h"

#include "runtime/base/Trace.h"
#include "runtime/files/DeviceFileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace tulvaro {

namespace {

// Held from a save's rename to its post: the loop hears of renames in the order they happened.
std::mutex placing;

} // namespace

std::shared_ptr<StreamedSave> StreamedSave::create(EventLoop& loop, FileReference target,
                                                   std::vector<Sha256Digest> accepted) {
    std::shared_ptr<StreamedSave> save(new StreamedSave(loop, std::move(target), std::move(accepted)));
    save->startWorker();
    return save;
}

StreamedSave::StreamedSave(EventLoop& loop, FileReference target, std::vector<Sha256Digest> accepted)
    : loop_(loop), target_(std::move(target)), accepted_(std::move(accepted)) {}

void StreamedSave::startWorker() {
    try {
        worker_ = std::thread([this, self = weak_from_this()] { work(self); });
    } catch (const std::system_error& error) {
        broken_ = Error::fromErrno(error.code().value());
    }
}

StreamedSave::~StreamedSave() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    work_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

bool StreamedSave::takeBlock() {
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            filling_ = std::move(free_.back());
            free_.pop_back();
            return true;
        }
        ++allocated_;
    }
    // Blocks are made as the body needs them, so a small movie takes little memory.
    filling_.bytes.reset(new (std::nothrow) std::uint8_t[blockBytes]);
    filling_.size = 0;
    return filling_.bytes != nullptr;
}

void StreamedSave::queueFilled() {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(filling_));
    }
    filling_ = Block{};
    work_.notify_one();
}

void StreamedSave::fail(Error error) {
    broken_ = std::move(error);
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    work_.notify_one();
}

bool StreamedSave::write(std::span<const std::uint8_t> bytes) {
    // A broken save takes everything, to fail once the body is complete.
    if (broken_)
        return true;
    {
        // All of the bytes or none; the room is told in the same lock in which the worker frees it,
        // so that no freed block goes unnoticed.
        std::lock_guard lock(mutex_);
        std::size_t room = (filling_.bytes ? blockBytes - filling_.size : 0) +
                           (free_.size() + blockCount - std::min(allocated_, blockCount)) * blockBytes;
        if (room < bytes.size()) {
            wantRoom_ = true;
            return false;
        }
    }
    while (!bytes.empty()) {
        if (!filling_.bytes && !takeBlock()) {
            fail(ErrorCode::NoMemory);
            return true;
        }
        std::size_t part = std::min(bytes.size(), blockBytes - filling_.size);
        std::memcpy(filling_.bytes.get() + filling_.size, bytes.data(), part);
        filling_.size += part;
        bytes = bytes.subspan(part);
        if (filling_.size == blockBytes)
            queueFilled();
    }
    return true;
}

void StreamedSave::finish(std::function<void()> done) {
    done_ = std::move(done);
    if (broken_) {
        // Said later, as the worker would: the worker is gone, or there never was one.
        loop_.post([self = weak_from_this()] {
            if (auto save = self.lock())
                save->ended(End::Failed, *save->broken_);
        });
        return;
    }
    if (filling_.bytes && filling_.size > 0)
        queueFilled();
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    work_.notify_one();
}

void StreamedSave::abandon() {
    onRoom_ = nullptr;
    done_ = nullptr;
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    work_.notify_one();
}

void StreamedSave::work(const std::weak_ptr<StreamedSave>& self) {
    if (Result<void> opened = stream_.openToWrite(target_); !opened)
        writeError_ = opened.error();
    for (;;) {
        Block block;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return abandoned_ || ending_ || !queue_.empty(); });
            if (abandoned_) {
                lock.unlock();
                stream_.discardWrite();
                return;
            }
            if (queue_.empty())
                break;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        std::span<const std::uint8_t> bytes(block.bytes.get(), block.size);
        hasher_.update(bytes);
        // After a failed write the bytes are still hashed: bytes that are no movie are refused
        // rather than reported as a failed save.
        if (!writeError_) {
            if (Result<void> written = stream_.write(bytes); !written)
                writeError_ = written.error();
        }
        bool signal = false;
        {
            std::lock_guard lock(mutex_);
            block.size = 0;
            free_.push_back(std::move(block));
            // Half the blocks free before the loop is told: a transfer is not resumed for every one.
            if (wantRoom_ && free_.size() >= blockCount / 2) {
                wantRoom_ = false;
                signal = true;
            }
        }
        if (signal) {
            loop_.postFromThread([self] {
                if (auto save = self.lock())
                    save->roomFreed();
            });
        }
    }
    conclude(self);
}

void StreamedSave::conclude(const std::weak_ptr<StreamedSave>& self) {
    {
        // Freed here, not on the loop thread: handing large blocks back to the system can take a
        // while in a process of many threads.
        std::lock_guard lock(mutex_);
        free_.clear();
    }
    auto post = [&](End end, std::optional<Error> error) {
        loop_.postFromThread([self, end, error = std::move(error)] {
            if (auto save = self.lock())
                save->ended(end, error);
        });
    };
    Result<Sha256Digest> digest = hasher_.finish();
    if (!digest || std::find(accepted_.begin(), accepted_.end(), *digest) == accepted_.end()) {
        stream_.discardWrite();
        post(End::Refused, std::nullopt);
        return;
    }
    if (writeError_) {
        stream_.discardWrite();
        post(End::Failed, writeError_);
        return;
    }
    if (Result<void> staged = stream_.stage(); !staged) {
        post(End::Failed, staged.error());
        return;
    }
    {
        // A save given up meanwhile keeps nothing.
        std::lock_guard lock(mutex_);
        if (abandoned_) {
            stream_.discardWrite();
            return;
        }
    }
    std::lock_guard lock(placing);
    Result<void> placed = stream_.place();
    if (placed)
        post(End::Placed, std::nullopt);
    else
        post(End::Failed, placed.error());
}

void StreamedSave::roomFreed() {
    if (onRoom_)
        onRoom_();
}

void StreamedSave::ended(End end, std::optional<Error> error) {
    // The worker has posted its last word: the stream is the loop's now.
    if (worker_.joinable())
        worker_.join();
    refused_ = end == End::Refused;
    outcome_ = end == End::Failed ? Result<void>(*error) : Result<void>();
    if (auto done = std::move(done_))
        done();
}

void StreamedSave::report() const {
    const Trace& trace = target_.fileSystem().trace();
    if (refused_)
        trace.emit("refused " + target_.devicePath() + " digest-mismatch");
    else if (outcome_)
        FileStream::traceSave(trace, target_.devicePath(), stream_.bytesWritten(), *outcome_);
}

} // namespace tulvaro
