// The lock that keeps a second copy of a program from running beside the
// first: an advisory lock on a file, which the system lets go of when the
// holder ends, however it ends, so that no lock outlives its copy. Taking
// it writes nothing to disk: a program's start does not wait for one.
#pragma once

#include <string>

class CInstanceLock {
public:
    enum class Result { Taken, HeldElsewhere, Failed };

    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lock on the file at path (made if missing), without waiting.
    Result TryLock(const std::string& path);
    void Release();

private:
    int m_fd = -1;
};
