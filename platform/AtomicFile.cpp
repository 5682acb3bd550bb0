/*
 * Writes the new contents to a temporary file in the target's own folder and renames it over the
 * target, so the target changes in one step. CreateTemporary opens that file, and
 * WriteFileAtomically then writes, flushes, closes and renames it in that order. A failure after
 * the open removes the temporary file and leaves the target as it was.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

// Creates a temporary file that nobody else has opened: a fresh name each
// try, and O_EXCL so that an existing file or link is never followed.
int CreateTemporary(const std::string& path, bool ownerOnly, std::string& temp, int& code) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        // For path "a" this gives a name like "a.0012ab34~"; the suffix with its ending zero takes
        // 11 of the 16 bytes.
        std::snprintf(suffix, sizeof suffix, ".%08x~", static_cast<unsigned>(random()));
        temp = path + suffix;
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
        if (fd >= 0) {
            return fd;
        }
        code = errno;
        // Only a name already in use is worth another try; after 100 of those, code still holds
        // EEXIST for the caller's message.
        if (code != EEXIST) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& contents, bool ownerOnly,
                         std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    std::string temp;
    int code = 0;
    const int fd = CreateTemporary(path, ownerOnly, temp, code);
    if (fd < 0) {
        return fail(Reason("cannot create a file beside " + path, code));
    }
    auto abandon = [&](const std::string& what) {
        // close and unlink may change errno, so the reason is kept before they run.
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(Reason(what, saved));
    };
    // The creation mode went through the umask; a private file is made
    // private whatever the umask allowed.
    if (ownerOnly && ::fchmod(fd, 0600) != 0) {
        return abandon("cannot restrict " + temp);
    }
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("cannot write " + temp);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data has to be on disk before the rename, or a crash could leave path naming an
    // incomplete file.
    if (::fsync(fd) != 0) {
        return abandon("cannot write " + temp);
    }
    // This failure does not go through abandon, which would close fd a second time.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        return fail(Reason("cannot write " + temp, saved));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        return fail(Reason("cannot replace " + path, saved));
    }
    return true;
}
