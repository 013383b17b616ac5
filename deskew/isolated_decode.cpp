// isolated_decode.cpp: the library's side of the helper process.
//
//   DecodeIsolated, DecodeKitIsolated, EncodeHdPhoto, FetchUrl
//
// Notes:
//  1. The messages: helper_protocol.h. The helper's side: decode_helper.cpp.
//  2. The child gets one end of a socket pair as its standard input and output, /dev/null as its
//     error output, and no other descriptor of the host. Sends use MSG_NOSIGNAL, so a child that
//     died cannot raise SIGPIPE in the host. The helper reads the whole request before it
//     answers, so neither side can block the other.
//  3. A child still running at the deadline is killed; the child is always waited for.
//  4. The helper runs with the host's rights, so the program started is never one that the
//     host's working folder or environment chooses: it is dorvane-decode beside the file that
//     holds this code (the library, or the program that links it), found once while that file
//     loads and resolved then to an absolute path, since a relative name the library was opened
//     by means another file once the host changes folder. The test build of this file is compiled
//     with DORVANE_TEST_DECODE_HELPER naming the build's helper instead; the library and the
//     helper program are never built with it. The helper gets only the few variables in
//     kPassedVariables, never the host's whole environment (no preloads, no settings meant for
//     the host's own libraries), and from a set-id host none at all (secure_getenv answers
//     nothing there).
#include "deskew/isolated_decode.h"

#include "deskew/helper_protocol.h"
#include "deskew/own_formats.h"
#include "deskew/url_fetch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace dorvane {

namespace {

using namespace helper;
using Clock = std::chrono::steady_clock;

// A fetch may take libcurl's whole time limit (url_fetch.h) before the helper answers.
constexpr int kFetchTimeoutSeconds = 330;

// The host's side: waits with a deadline (note 3).
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(std::min<int64_t>(left, 1000)));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

// Note 4: "" when the file that holds this code cannot be found.
std::string FindHelper()
{
#ifdef DORVANE_TEST_DECODE_HELPER
    return DORVANE_TEST_DECODE_HELPER;
#else
    Dl_info info{};
    link_map* map = nullptr;
    if (!::dladdr1(reinterpret_cast<void*>(&FindHelper), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return "";
    // The main program's entry has no name (dladdr would answer with its argv[0]).
    const char* self = map->l_name && map->l_name[0] ? map->l_name : "/proc/self/exe";
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(self, nullptr), &std::free);
    if (!real) return "";
    const std::string path = real.get();
    return path.substr(0, path.find_last_of('/')) + "/dorvane-decode";
#endif
}

// Note 4: found while the library (or program) loads, before the host can change folder.
const std::string kHelperPath = FindHelper();

// Note 4: what the helper's libraries may read from the environment, and nothing else.
constexpr const char* kPassedVariables[] = {
    // Finding the libraries the host found, fonts and their caches (metafile text).
    "LD_LIBRARY_PATH", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME",
    "FONTCONFIG_FILE", "FONTCONFIG_PATH",
    // Web addresses: libcurl's proxies and the TLS library's certificate store.
    "http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY",
    "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR",
};

std::vector<std::string> HelperEnvironment()
{
    std::vector<std::string> env;
    for (const char* name : kPassedVariables)
        if (const char* value = ::secure_getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

struct Span {
    const uint8_t* data;
    size_t size;
};

// One request to a fresh helper; the answer's status byte and what follows it. Raises
// PictureError when the helper cannot run, dies, hangs or answers with an error.
std::vector<uint8_t> Exchange(uint8_t kind, uint32_t formatId, std::initializer_list<Span> payload, int timeoutSeconds)
{
    const std::string& helperPath = kHelperPath;
    if (helperPath.empty()) throw PictureError("the decoding helper cannot be found");
    if (::access(helperPath.c_str(), X_OK) != 0) throw PictureError("the decoding helper " + helperPath + " is missing");

    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw PictureError("cannot open a socket pair");
    Fd mine{sv[0]}, theirs{sv[1]};

    // Note 2.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, theirs.fd, 0);
    posix_spawn_file_actions_adddup2(&fa, theirs.fd, 1);
    // The libraries' messages (and a crash report) are no business of the host's error output.
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    char arg0[] = "dorvane-decode";
    char arg1[] = "--decode";
    char* argv[] = {arg0, arg1, nullptr};
    std::vector<std::string> envStrings = HelperEnvironment();
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helperPath.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) throw PictureError("cannot start the decoding helper");
    ::close(theirs.fd);
    theirs.fd = -1;

    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::vector<uint8_t> answer;
    bool complete = false;
    {
        uint64_t total = 0;
        for (const Span& s : payload) total += s.size;
        std::vector<uint8_t> head(kRequestMagic, kRequestMagic + 4);
        head.push_back(kind);
        PutLE(head, formatId, 4);
        PutLE(head, total, 8);
        const auto sendAll = [&](const uint8_t* p, size_t n) {
            while (n > 0) {
                if (!WaitFor(mine.fd, POLLOUT, deadline)) return false;
                const ssize_t k = ::send(mine.fd, p, n, MSG_NOSIGNAL);
                if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (k <= 0) return false;
                p += k;
                n -= size_t(k);
            }
            return true;
        };
        bool sent = sendAll(head.data(), head.size());
        for (const Span& s : payload) sent = sent && sendAll(s.data, s.size);
        if (sent) {
            ::shutdown(mine.fd, SHUT_WR);
            uint8_t buf[1 << 16];
            for (;;) {
                if (!WaitFor(mine.fd, POLLIN, deadline)) break;
                const ssize_t k = ::recv(mine.fd, buf, sizeof buf, 0);
                if (k < 0 && errno == EINTR) continue;
                if (k < 0) break;
                if (k == 0) {
                    complete = true;
                    break;
                }
                answer.insert(answer.end(), buf, buf + k);
            }
        }
    }
    // Note 3.
    int status = 0;
    if (!complete) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    if (!complete) throw PictureError("the decoding helper did not finish");
    if (answer.size() < 5 || std::memcmp(answer.data(), kAnswerMagic, 4) != 0)
        throw PictureError("the decoding helper failed on this file");
    if (answer[4] == kAnswerError) {
        const size_t n = answer.size() >= 9 ? size_t(GetLE(answer.data() + 5, 4)) : 0;
        std::string text = n > 0 && answer.size() >= 9 + n ? std::string(answer.begin() + 9, answer.begin() + 9 + long(n)) : "";
        throw PictureError(text.empty() ? "cannot decode" : text);
    }
    answer.erase(answer.begin(), answer.begin() + 4);
    return answer;
}

Picture PictureAnswer(const std::vector<uint8_t>& answer)
{
    if (answer[0] != kAnswerPicture) throw PictureError("the decoding helper answered nonsense");
    return ReadPicture(answer.data() + 1, answer.size() - 1);
}

std::vector<uint8_t> BytesAnswer(std::vector<uint8_t>& answer)
{
    if (answer[0] != kAnswerBytes || answer.size() < 9 || GetLE(answer.data() + 1, 8) != answer.size() - 9)
        throw PictureError("the decoding helper answered nonsense");
    answer.erase(answer.begin(), answer.begin() + 9);
    return std::move(answer);
}

}  // namespace

Picture DecodeIsolated(IsolatedFormat format, const uint8_t* data, size_t size, int timeoutSeconds)
{
    return PictureAnswer(Exchange(uint8_t(format), 0, {{data, size}}, timeoutSeconds));
}

Picture DecodeKitIsolated(uint32_t formatId, const uint8_t* data, size_t size, int timeoutSeconds)
{
    return PictureAnswer(Exchange(kKitDecode, formatId, {{data, size}}, timeoutSeconds));
}

std::vector<uint8_t> EncodeHdPhoto(const Picture& pic)
{
    if (pic.Empty()) throw PictureError("HD Photo: no picture");
    std::vector<uint8_t> head;
    PutPictureHead(head, pic);
    std::vector<uint8_t> answer = Exchange(kEncodeHdPhoto, 0, {{head.data(), head.size()}, {pic.bits.data(), size_t(pic.height) * pic.stride}}, 120);
    return BytesAnswer(answer);
}

bool FetchUrl(const std::string& url, std::vector<uint8_t>& body, size_t maxBytes)
{
    body.clear();
    std::vector<uint8_t> limit;
    PutLE(limit, maxBytes, 8);
    try {
        std::vector<uint8_t> answer = Exchange(kFetch, 0, {{limit.data(), limit.size()}, {reinterpret_cast<const uint8_t*>(url.data()), url.size()}}, kFetchTimeoutSeconds);
        body = BytesAnswer(answer);
        return true;
    } catch (const PictureError&) {
        return false;
    }
}

}  // namespace dorvane
