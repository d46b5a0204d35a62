// Another writer's hold on an archive, as a second process takes it: the
// archive's lock file opened and locked on a handle of its own, until
// Release or the end of the object.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/file_lock.h"
#include "rewrite/writer_lock.h"

namespace arjtest {

class HeldWriterLock {
public:
    // enginePath: the archive's path in the engine's form.
    explicit HeldWriterLock(const std::string& enginePath) {
        char lockPath[arj::PathBufferSize];
        EXPECT_TRUE(arj::WriterLockPathOf(enginePath.c_str(), lockPath));
        path_ = lockPath;
        EXPECT_EQ(arj::TryTakeLockFile(lockPath, &lock_), arj::LockAttempt::Locked);
    }
    ~HeldWriterLock() { Release(); }
    HeldWriterLock(const HeldWriterLock&) = delete;
    HeldWriterLock& operator=(const HeldWriterLock&) = delete;
    void Release() {
        if (lock_ != arj::InvalidHandle) arj::ReleaseLockFile(lock_, path_.c_str());
        lock_ = arj::InvalidHandle;
    }

private:
    std::string path_;
    arj::FileHandle lock_ = arj::InvalidHandle;
};

}  // namespace arjtest
