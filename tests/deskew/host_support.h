// host_support.h: running dorvane-host, temporary folders and a tiny HTTP server for the tests.
//
//   TempDir        a fresh folder under $TMPDIR (or /tmp), removed with its files at the end
//   RunHost        runs dorvane-host with arguments, returns exit code and output
//   FileBytes, WriteBytes, ListDir
//   LocalHttpServer  serves a few byte blobs on 127.0.0.1 (HTTP/1.0), 404 for anything else
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

// Owns a fresh directory made by mkdtemp; copying is deleted so only one object ever removes the
// tree.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six trailing X
        // characters in place.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dorvane-test-XXXXXX";
        // mkdtemp writes into its argument, so the template is copied into a writable,
        // NUL-terminated buffer.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        // On failure m_path stays empty, so Path() returns an empty string and the destructor
        // removes nothing.
        if (mkdtemp(buf.data())) m_path = buf.data();
    }
    ~TempDir()
    {
        if (m_path.empty()) return;
        RemoveTree(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Joins a name onto the folder, e.g. dir / "a.tif" gives the path plus "/a.tif"; the name
    // itself is not checked.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    // Depth-first delete: each entry is unlinked or recursed into before rmdir, since rmdir only
    // removes an empty directory.
    static void RemoveTree(const std::string& p)
    {
        if (DIR* d = opendir(p.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == "..") continue;
                const std::string full = p + "/" + n;
                struct stat st;
                // lstat rather than stat, so a symlink to a directory is unlinked as a link and
                // its target is never descended into.
                if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    RemoveTree(full);
                else
                    unlink(full.c_str());
            }
            closedir(d);
        }
        rmdir(p.c_str());
    }
    std::string m_path;
};

// Wraps s in single quotes for the shell, turning each ' into '\'' (close, escaped quote, reopen),
// so a'b becomes 'a'\''b'.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct HostResult {
    // Stays -1 when popen fails or the child does not exit normally, for example when a signal
    // ends it.
    int exitCode = -1;
    std::string output;
};

// Builds a shell command from quoted arguments with stderr merged into stdout, collects all
// output, then takes the exit status from pclose.
inline HostResult RunHost(const std::vector<std::string>& args)
{
    std::string cmd = Quote(DORVANE_HOST);
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " 2>&1";
    HostResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Returns an empty vector both for a file that cannot be opened and for an empty file.
inline std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> v;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
        std::fclose(f);
    }
    return v;
}

// A path that cannot be opened is skipped without any report.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Names only, kept sorted by the set; "." and ".." are left out.
inline std::set<std::string> ListDir(const std::string& path)
{
    std::set<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// One connection at a time; stops within 100 ms of destruction.
class LocalHttpServer {
public:
    // Binds loopback port 0 so the kernel picks a free port, read back with getsockname; if bind
    // or listen fails no thread starts and Port() stays 0.
    explicit LocalHttpServer(std::map<std::string, std::vector<uint8_t>> files) : m_files(std::move(files))
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        const int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_fd, 16) != 0) return;
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        // Serve polls with a 100 ms timeout and checks m_stop each turn, so join returns after
        // that wait plus any request still being handled.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout keeps the loop able to see m_stop instead of blocking in accept.
            if (poll(&p, 1, 100) <= 0) continue;
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[2048];
            // Reads until the blank line ending the headers, 64 KiB, two seconds of silence or a
            // closed peer; any request body is ignored.
            while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, size_t(n));
            }
            std::string path;
            // Takes the target between the first two spaces, e.g. "GET /a.bin HTTP/1.0" gives
            // "/a.bin"; a line without two spaces leaves path empty and gets the 404.
            const size_t sp1 = req.find(' '), sp2 = sp1 == std::string::npos ? sp1 : req.find(' ', sp1 + 1);
            if (sp2 != std::string::npos) path = req.substr(sp1 + 1, sp2 - sp1 - 1);
            const auto it = m_files.find(path);
            std::string head;
            const std::vector<uint8_t>* body = nullptr;
            static const std::vector<uint8_t> notFound = {'n', 'o', 't', ' ', 'f', 'o', 'u', 'n', 'd'};
            if (it != m_files.end()) {
                body = &it->second;
                head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n";
            } else {
                body = &notFound;
                head = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\n";
            }
            // Content-Length plus Connection: close tells the client exactly where the body ends;
            // the socket is closed after every response.
            head += "Content-Length: " + std::to_string(body->size()) + "\r\nConnection: close\r\n\r\n";
            SendAll(c, head.data(), head.size());
            SendAll(c, body->data(), body->size());
            close(c);
        }
    }
    static void SendAll(int c, const void* data, size_t size)
    {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE; after a failed send
            // the rest of the data is dropped.
            const ssize_t n = send(c, p, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            p += n;
            size -= size_t(n);
        }
    }

    std::map<std::string, std::vector<uint8_t>> m_files;
    int m_fd = -1;
    int m_port = 0;
    // Atomic because the destructor writes it on one thread while Serve reads it on another.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace hosttest
