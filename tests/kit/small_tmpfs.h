// small_tmpfs.h: a real full disk for the tests of the writers: a small tmpfs mounted on a
// fresh folder, and a filler that leaves a given number of bytes free.
//
//   SmallTmpfs   mounts on construction (root only; Ok() false otherwise, with the reason in
//                Why(), so the test can skip honestly), unmounts and removes the folder at the end
//   Entries      the names in a folder, hidden ones included, sorted (what a failed save left)
#pragma once

#include <dirent.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SmallTmpfs {
public:
    explicit SmallTmpfs(size_t bytes)
    {
        if (::geteuid() != 0) {
            m_why = "mounting a small tmpfs needs root";
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/full-disk-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!::mkdtemp(buf.data())) {
            m_why = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        m_path = buf.data();
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_why = std::string("mount: ") + std::strerror(errno);
            ::rmdir(m_path.c_str());
            m_path.clear();
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs()
    {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
        if (!m_path.empty()) ::rmdir(m_path.c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Ok() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    size_t FreeBytes() const
    {
        struct statvfs st {};
        if (::statvfs(m_path.c_str(), &st) != 0) return 0;
        return size_t(st.f_bavail) * size_t(st.f_frsize);
    }

    // Fills the disk with a file named "filler.bin" until at most `leave` bytes are free.
    bool LeaveFree(size_t leave)
    {
        const size_t free = FreeBytes();
        if (free <= leave) return true;
        FILE* f = std::fopen((*this / "filler.bin").c_str(), "ab");
        if (!f) return false;
        std::vector<char> block(4096, 'f');
        size_t todo = free - leave;
        while (todo > 0) {
            const size_t n = std::min(todo, block.size());
            if (std::fwrite(block.data(), 1, n, f) != n) break;
            todo -= n;
        }
        std::fclose(f);
        return FreeBytes() <= leave + 4096;
    }

private:
    std::string m_path;
    std::string m_why;
    bool m_mounted = false;
};
