// regular_file.cpp: OpenRegularFile, OpenRegularFileStream, RegularFileErrorText.
#include "kit/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char* path, RegularFileError* why)
{
    RegularFileError unused;
    // With no caller slot, reason points at a local, so every path below can set it without
    // checking for null.
    RegularFileError& reason = why ? *why : unused;
    // Preset to Open so each early failure reports the open itself; only the success path sets
    // None.
    reason = RegularFileError::Open;
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        // Retried while a signal interrupts the call (EINTR).
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the fstat error is saved and put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = S_ISDIR(st.st_mode) ? RegularFileError::Folder : RegularFileError::NotRegular;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK lets later reads on the regular file wait for data as usual.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    reason = RegularFileError::None;
    return fd;
}

FILE* OpenRegularFileStream(const char* path, RegularFileError* why)
{
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return nullptr;
    // On success the FILE owns fd, and fclose closes both.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // fdopen failed, so the descriptor is still ours to close.
        const int error = errno;
        ::close(fd);
        errno = error;
        if (why) *why = RegularFileError::Open;
    }
    return file;
}

std::string RegularFileErrorText(RegularFileError why, int error)
{
    switch (why) {
    case RegularFileError::None: return std::string();
    case RegularFileError::Folder: return "it is a folder";
    case RegularFileError::NotRegular: return "not a regular file";
    case RegularFileError::Open: break;
    }
    // Open, and any value not listed, gets the system's text for error.
    return std::strerror(error);
}
