// local_http_server.h: a small HTTP/1.1 server on 127.0.0.1 for the download tests. It runs
// on a thread of its own (the download blocks the user-interface thread), answers each GET
// from a table of paths and closes the connection after every reply.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        bool stall = false;  // send the headers, then nothing until the client gives up
    };

    // Binding to port 0 lets the system choose a free loopback port. If bind or listen fails, no
    // thread starts and Port() stays 0.
    LocalHttpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 8) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // The thread starts last, after m_port is set and the socket is listening.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        // Serve and the stall loop check m_stop between polls of at most 50 ms. A header read can
        // still hold the join for up to 2 s.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        // The socket is closed only after the join, so the server thread never polls a closed
        // descriptor.
        if (m_listen >= 0) ::close(m_listen);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // This runs under the lock because the server thread reads the table. Routing a path again
    // replaces its reply.
    void Route(const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = std::move(reply);
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy taken under the lock, in arrival order.
        return m_requests;
    }

private:
    void Serve()
    {
        // Connections are served one at a time, so a stalled reply holds back later clients until
        // its client leaves.
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            ::close(client);
        }
    }

    void Answer(int client)
    {
        std::string request;
        char buffer[1024];
        // Only the headers are read, up to the blank line or 64 KiB. A client silent for 2 s is
        // dropped unanswered.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, size_t(n));
        }
        // The path lies between the first two spaces of the request line: "GET /x HTTP/1.1" gives
        // start 4 and path "/x".
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        // The path is recorded before lookup, so unrouted requests appear in Requests() too and
        // get 404 "not here".
        Reply reply{404, "not here", false};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(path);
            if (auto it = m_routes.find(path); it != m_routes.end()) reply = it->second;
        }
        // Content-Length is the body size even when stalling. The client therefore waits for bytes
        // that never come.
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                           std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        Send(client, head);
        if (reply.stall) {
            // Hold the connection open without a byte until the client leaves.
            while (!m_stop) {
                pollfd p{client, POLLIN, 0};
                // Readable with recv returning 0 or less means the client closed or failed.
                if (::poll(&p, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) return;
            }
            return;
        }
        Send(client, reply.body);
    }

    static void Send(int client, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE. Sending
            // then stops silently, and short sends are resumed.
            const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    // The destructor writes it and the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_routes and m_requests, which are shared between the test thread and the server
    // thread.
    std::mutex m_mutex;
    std::map<std::string, Reply> m_routes;
    std::vector<std::string> m_requests;
};
