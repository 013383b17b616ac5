// safe_file.cpp: SafeFileWriter and WriteFileSafely (rules in safe_file.h).
#include "kit/safe_file.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Writes are gathered into blocks of this size before they go to the system.
constexpr size_t kBlock = size_t(1) << 16;
// Room kept in a temporary name for the dot, the dot before the six letters and the letters.
constexpr size_t kTempNameBytes = 200;

std::atomic<int64_t> g_writeFault{-1};

// Said after the reason when the target itself was being overwritten.
constexpr const char* kDamagedNote = " (the file was being written in place and may be damaged)";

std::string Reason(int error)
{
    char buf[256];
    // The GNU form: the text may or may not be placed in buf.
    return std::string(::strerror_r(error, buf, sizeof buf));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rule 1: the file a path names once its links are followed, as the kernel would (at most 40).
bool FollowLinks(const std::string& path, std::string& out, int& error)
{
    std::string p = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            out = p;  // a new file, or a link whose file is missing
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0 || size_t(n) >= link.size()) {
            error = ENAMETOOLONG;
            return false;
        }
        link.resize(size_t(n));
        p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
    }
    error = ELOOP;
    return false;
}

// Rule 2: ".<name>.XXXXXX", the name cut short (at a character boundary) where the whole
// would pass the file system's limit.
std::string TempTemplate(const std::string& folder, const std::string& name)
{
    size_t keep = std::min(name.size(), kTempNameBytes);
    while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80) --keep;
    return folder + "/." + name.substr(0, keep) + ".XXXXXX";
}

// The process's file creation mask, read without changing it (umask() would change it, for a
// moment, for every thread).
mode_t CurrentUmask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = mode_t(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(f);
    }
    return mask;
}

// fsync of a folder, so that a rename in it lasts; file systems that cannot sync a folder
// (EINVAL, ENOTSUP) have nothing to lose.
int SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) error = errno;
    ::close(fd);
    return error;
}

// A folder with the sticky bit lets only the file's owner, the folder's owner and root rename
// over or remove a file in it; others may still write the file when its mode lets them.
bool StickyFolderKeepsTheFile(const std::string& folder, const struct stat& file)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_ISVTX) == 0) return false;
    const uid_t me = ::geteuid();
    return me != 0 && me != file.st_uid && me != st.st_uid;
}

// Rule 2: the access ACL and the extended attributes (user, trusted, security) of the file a
// new one replaces, as far as this process may read them, go onto the new file. False when one
// that was read could not be set: the caller then writes in place, where the file keeps them,
// rather than hand over a file that grants or denies access differently.
bool CopyAclAndAttributes(const std::string& from, int to)
{
    // The ACL is always set, also a plain one that only mirrors the mode: the new file may have
    // inherited the folder's default ACL, which the old file did not have.
    if (acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS)) {
        const int set = ::acl_set_fd(to, acl);
        ::acl_free(acl);
        if (set != 0) return false;
    } else if (errno != ENOTSUP) {
        return false;
    }

    std::vector<char> names;
    for (;;) {
        const ssize_t n = ::listxattr(from.c_str(), nullptr, 0);
        if (n < 0) return errno == ENOTSUP;
        if (n == 0) return true;
        names.resize(size_t(n));
        const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(size_t(got));
            break;
        }
        if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
    }
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        // The system namespace holds the ACLs, copied above.
        if (std::strncmp(name, "user.", 5) != 0 && std::strncmp(name, "trusted.", 8) != 0 &&
            std::strncmp(name, "security.", 9) != 0)
            continue;
        ssize_t size = -1;
        for (int tries = 0; tries < 4 && size < 0; ++tries) {
            const ssize_t need = ::getxattr(from.c_str(), name, nullptr, 0);
            if (need < 0) break;
            value.resize(size_t(need));
            size = ::getxattr(from.c_str(), name, value.data(), value.size());
            if (size < 0 && errno != ERANGE) break;
        }
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        if (::fsetxattr(to, name, value.data(), size_t(size), 0) != 0) return false;
    }
    return true;
}

}  // namespace

void SetSafeFileWriteFault(int64_t bytes) { g_writeFault.store(bytes); }

SafeFileWriter::~SafeFileWriter() { Cancel(); }

bool SafeFileWriter::Fail(const char* what, int error)
{
    return Fail(what, Reason(error));
}

bool SafeFileWriter::Fail(const char* what, const std::string& reason)
{
    if (!m_failed) {
        m_failed = true;
        m_errorAction = what;
        m_errorReason = reason;
        m_error = ErrorTextNaming(m_path);
    }
    return false;
}

std::string SafeFileWriter::ErrorTextNaming(const std::string& name) const
{
    if (m_errorAction.empty()) return m_error;
    return m_errorAction + " " + name + ": " + m_errorReason;
}

bool SafeFileWriter::Open(const char* path)
{
    Cancel();
    m_failed = false;
    m_error.clear();
    m_errorAction.clear();
    m_errorReason.clear();
    m_pos = m_size = m_physical = m_bufferAt = 0;
    m_buffer.clear();
    m_path = path ? path : "";
    if (m_path.empty()) return Fail("Cannot create", ENOENT);

    int error = 0;
    if (!FollowLinks(m_path, m_target, error)) return Fail("Cannot create", error);
    m_folder = FolderOf(m_target);
    mode_t mode = 0666 & ~CurrentUmask();
    bool exists = false;
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail("Cannot create", EISDIR);
        if (!S_ISREG(st.st_mode)) return Fail("Cannot create", std::string("not a regular file"));
        // A file its owner made read-only is not replaced behind their back, not even by root,
        // whom access() never stops.
        if ((st.st_mode & 0222) == 0) return Fail("Cannot write", EACCES);
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return Fail("Cannot write", errno);
        exists = true;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail("Cannot create", errno);
    }

    // Rule 5: where a new file cannot stand in for the old one, the old one is written itself.
    if (exists && (st.st_nlink > 1 || StickyFolderKeepsTheFile(m_folder, st))) return OpenDirect();

    std::string temp = TempTemplate(m_folder, NameOf(m_target));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        // The file it replaces keeps its owner and group: root saving a user's file must not
        // hand it to root. The mode follows, because a change of owner clears the set-user-id
        // and set-group-id bits.
        const int owned = exists ? ::fchown(fd, st.st_uid, st.st_gid) : 0;
        (void)owned;
        // The ACL before the mode: chmod then sets the ACL's mask from the group bits, which
        // are the old file's mask already.
        const bool copied = !exists || CopyAclAndAttributes(m_target, fd);
        ::fchmod(fd, mode);  // a file system without modes keeps its own; nothing is lost
        // Only root may give a file away, and a user only to a group of theirs: a file the new
        // one could not stand in for (a shared file that would lose its group, a file whose ACL
        // or attributes could not be copied) is written in place. A file system without owners
        // shows the same owner on both and is replaced.
        struct stat made {};
        if (exists &&
            (!copied || ::fstat(fd, &made) != 0 || made.st_uid != st.st_uid || made.st_gid != st.st_gid)) {
            ::close(fd);
            ::unlink(temp.c_str());
            return OpenDirect();
        }
        m_fd = fd;
        m_tempPath = temp;
        m_state = State::Temp;
        return true;
    }
    const int createError = errno;
    // A folder that takes no new file, over a file that may be written.
    if ((createError == EACCES || createError == EPERM) && exists) return OpenDirect();
    return Fail("Cannot create", createError);
}

bool SafeFileWriter::OpenDirect()
{
    const int target = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (target < 0) return Fail("Cannot write", errno);
    m_fd = target;
    m_state = State::Direct;
    return true;
}

void SafeFileWriter::CloseFiles()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    m_state = State::Closed;
}

void SafeFileWriter::Cancel()
{
    CloseFiles();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

// Every byte that reaches the system goes through here, so the test fault sits here too.
bool SafeFileWriter::WriteAt(const uint8_t* data, size_t size, int64_t at)
{
    size_t allowed = size;
    const int64_t fault = g_writeFault.load();
    const bool faulty = fault >= 0 && m_physical + int64_t(size) > fault;
    if (faulty) allowed = fault > m_physical ? size_t(fault - m_physical) : 0;
    while (allowed > 0) {
        const ssize_t n = ::pwrite(m_fd, data, allowed, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("Cannot write", errno);
        if (n == 0) return Fail("Cannot write", ENOSPC);
        data += n;
        at += n;
        allowed -= size_t(n);
        m_physical += n;
    }
    return faulty ? Fail("Cannot write", ENOSPC) : true;
}

bool SafeFileWriter::FlushBuffer()
{
    if (m_state != State::Temp || m_buffer.empty()) return !m_failed;
    const bool ok = !m_failed && WriteAt(m_buffer.data(), m_buffer.size(), m_bufferAt);
    m_buffer.clear();
    return ok;
}

size_t SafeFileWriter::Write(const void* buffer, size_t size)
{
    if (!IsOpen() || m_failed) {
        m_failed = true;
        return 0;
    }
    if (size == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (m_state == State::Direct) {
        try {
            const size_t end = size_t(m_pos) + size;
            if (end > m_buffer.size()) m_buffer.resize(end);
            std::memcpy(m_buffer.data() + m_pos, bytes, size);
        } catch (const std::bad_alloc&) {
            Fail("Cannot write", ENOMEM);
            return 0;
        }
    } else {
        // A write that does not continue the gathered block, or would overfill it, sends it first.
        if (!m_buffer.empty() &&
            (m_pos != m_bufferAt + int64_t(m_buffer.size()) || m_buffer.size() + size > kBlock)) {
            if (!FlushBuffer()) return 0;
        }
        if (size >= kBlock) {
            if (!WriteAt(bytes, size, m_pos)) return 0;
        } else {
            if (m_buffer.empty()) {
                m_bufferAt = m_pos;
                m_buffer.reserve(kBlock);
            }
            m_buffer.insert(m_buffer.end(), bytes, bytes + size);
        }
    }
    m_pos += int64_t(size);
    m_size = std::max(m_size, m_pos);
    return size;
}

size_t SafeFileWriter::Read(void* buffer, size_t size)
{
    if (!IsOpen() || size == 0 || m_pos >= m_size) return 0;
    size = size_t(std::min<int64_t>(int64_t(size), m_size - m_pos));
    if (m_state == State::Direct) {
        const size_t have = m_buffer.size() > size_t(m_pos) ? m_buffer.size() - size_t(m_pos) : 0;
        const size_t n = std::min(size, have);
        std::memcpy(buffer, m_buffer.data() + m_pos, n);
        std::memset(static_cast<uint8_t*>(buffer) + n, 0, size - n);
        m_pos += int64_t(size);
        return size;
    }
    if (!FlushBuffer()) return 0;
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, off_t(m_pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
        m_pos += n;
    }
    return done;
}

bool SafeFileWriter::Seek(int64_t offset, int whence)
{
    if (!IsOpen()) return false;
    int64_t base = 0;
    if (whence == SEEK_CUR) base = m_pos;
    else if (whence == SEEK_END) base = m_size;
    else if (whence != SEEK_SET) return false;
    if (offset > 0 && base > INT64_MAX - offset) return false;
    const int64_t pos = base + offset;
    if (pos < 0) return false;
    m_pos = pos;
    return true;
}

bool SafeFileWriter::Flush()
{
    if (!IsOpen()) return false;
    return FlushBuffer();
}

bool SafeFileWriter::Commit()
{
    if (!IsOpen()) {
        if (!m_failed) Fail("Cannot write", EBADF);
        return false;
    }
    const bool ok = m_state == State::Temp ? CommitTemp() : CommitDirect();
    Cancel();  // whatever is left: a temporary file after a failure, the buffer
    return ok;
}

bool SafeFileWriter::CommitTemp()
{
    if (!FlushBuffer()) return false;
    if (::fsync(m_fd) != 0) return Fail("Cannot write", errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return Fail("Cannot write", errno);
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) return Fail("Cannot replace", errno);
    m_tempPath.clear();  // it is the target now
    if (const int error = SyncFolder(m_folder)) return Fail("Cannot write", error);
    return true;
}

bool SafeFileWriter::CommitDirect()
{
    if (m_failed) return false;
    const size_t size = size_t(m_size);
    m_buffer.resize(size);  // a seek past the end that wrote nothing after it
    // Reserve first: a disk too full for the file is found while the target is still whole.
    if (size > 0 && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) != 0) {
        if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return Fail("Cannot write", errno);
    }
    // From the first byte on, a failure leaves the file part old, part new.
    const auto damaged = [this](int error) {
        return Fail("Cannot write", Reason(error) + kDamagedNote);
    };
    if (!WriteAt(m_buffer.data(), size, 0)) {
        if (m_physical > 0) {
            m_errorReason += kDamagedNote;
            m_error = ErrorTextNaming(m_path);
        }
        return false;
    }
    while (::ftruncate(m_fd, off_t(size)) != 0)
        if (errno != EINTR) return damaged(errno);
    if (::fsync(m_fd) != 0) return damaged(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return damaged(errno);
    return true;
}

bool WriteFileSafely(const char* path, const void* data, size_t size, std::string* error)
{
    SafeFileWriter file;
    const bool ok = file.Open(path) && (size == 0 || file.WriteAll(data, size)) && file.Commit();
    if (!ok && error) *error = file.ErrorText();
    return ok;
}
