/*
 * Holds an exclusive flock on an open descriptor for as long as the object keeps it; m_fd is -1
 * whenever nothing is held.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

CInstanceLock::~CInstanceLock() {
    Release();
}

CInstanceLock::Result CInstanceLock::TryLock(const std::string& path) {
    // Any earlier lock is dropped first, so a failed call leaves the object holding nothing.
    Release();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Taken;
}

void CInstanceLock::Release() {
    if (m_fd >= 0) {
        close(m_fd);  // lets go of the lock; the file stays for the next copy
        m_fd = -1;
    }
}
