// isolated_decode.cpp: the helper process of the crash-prone decoders.
//
//   DecodeIsolated, DecodeInProcess, RunDecodeHelper
//
// Notes:
//  1. Request: "DVQ1", one format byte, the length (8 bytes, little-endian), the bytes.
//     Answer: "DVA1", a status byte (0 picture, 1 error); a picture follows as width, height,
//     x and y resolution (4 bytes each, little-endian), the grey flag (1 byte) and the 24-bit rows
//     (top first, 3 x width bytes each); an error as a length (4 bytes) and its text.
//  2. The child gets one end of a socket pair as its standard input and output, /dev/null as its
//     error output, and no other descriptor of the host. Sends use MSG_NOSIGNAL, so a child that died cannot raise SIGPIPE
//     in the host. The helper reads the whole request before it answers, so neither side can
//     block the other.
//  3. A child still running at the deadline is killed; the child is always waited for.
//  4. The helper runs with the host's rights, so neither its name nor its environment may come
//     from whoever started a set-id host: such a host ignores DORVANE_DECODE_HELPER and hands the
//     helper no variable at all (secure_getenv answers nothing there). Any other host hands on
//     only the few variables in kPassedVariables, never its whole environment (no preloads, no
//     settings meant for the host's own libraries).
#include "deskew/isolated_decode.h"

#include "deskew/kit_bridge.h"
#include "deskew/own_formats.h"
#include "kit/raster_types.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace dorvane {

namespace {

constexpr char kRequestMagic[4] = {'D', 'V', 'Q', '1'};
constexpr char kAnswerMagic[4] = {'D', 'V', 'A', '1'};
constexpr uint64_t kMaxRequestBytes = uint64_t(1) << 32;

using Clock = std::chrono::steady_clock;

void PutLE(std::vector<uint8_t>& o, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) o.push_back(uint8_t(v >> (8 * i)));
}
uint64_t GetLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Blocking full write/read on plain descriptors (the helper's side).
bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}
bool ReadAll(int fd, void* data, size_t size)
{
    uint8_t* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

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

// Note 4.
std::string HelperPath()
{
    if (const char* env = ::secure_getenv("DORVANE_DECODE_HELPER"); env && *env) return env;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&DecodeIsolated), &info) && info.dli_fname) {
        std::string self = info.dli_fname;
        const size_t slash = self.find_last_of('/');
        return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/dorvane-decode";
    }
    return "dorvane-decode";
}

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

}  // namespace

Picture DecodeInProcess(IsolatedFormat format, const uint8_t* data, size_t size)
{
    switch (format) {
    case IsolatedFormat::Dicom:
        return DecodeDicom(data, size);
    case IsolatedFormat::Avi:
        return DecodeAviFirstFrame(data, size);
    case IsolatedFormat::HdPhoto:
        return DecodeHdPhoto(data, size);
    case IsolatedFormat::Emf:
        return KitDecode(data, size, kFormatWmf);
    }
    throw PictureError("unknown isolated format");
}

int RunDecodeHelper(int fdIn, int fdOut)
{
    uint8_t head[13];
    if (!ReadAll(fdIn, head, sizeof head) || std::memcmp(head, kRequestMagic, 4) != 0) return 2;
    const auto format = static_cast<IsolatedFormat>(head[4]);
    const uint64_t size = GetLE(head + 5, 8);
    if (size > kMaxRequestBytes) return 2;
    std::vector<uint8_t> answer(kAnswerMagic, kAnswerMagic + 4);
    try {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (!ReadAll(fdIn, data.data(), data.size())) return 2;
        const Picture pic = ToRgb24(DecodeInProcess(format, data.data(), data.size()));
        if (pic.Empty()) throw PictureError("no picture");
        answer.push_back(0);
        PutLE(answer, uint32_t(pic.width), 4);
        PutLE(answer, uint32_t(pic.height), 4);
        PutLE(answer, uint32_t(pic.xDpi), 4);
        PutLE(answer, uint32_t(pic.yDpi), 4);
        answer.push_back(pic.wasGrey ? 1 : 0);
        if (!WriteAll(fdOut, answer.data(), answer.size())) return 2;
        for (int32_t y = 0; y < pic.height; ++y)
            if (!WriteAll(fdOut, pic.Row(y), size_t(pic.width) * 3)) return 2;
        return 0;
    } catch (const std::exception& e) {
        answer.resize(4);
        answer.push_back(1);
        const size_t n = std::strlen(e.what());
        PutLE(answer, n, 4);
        answer.insert(answer.end(), e.what(), e.what() + n);
        return WriteAll(fdOut, answer.data(), answer.size()) ? 1 : 2;
    }
}

Picture DecodeIsolated(IsolatedFormat format, const uint8_t* data, size_t size, int timeoutSeconds)
{
    const std::string helper = HelperPath();
    if (::access(helper.c_str(), X_OK) != 0) throw PictureError("the decoding helper " + helper + " is missing");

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
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) throw PictureError("cannot start the decoding helper");
    ::close(theirs.fd);
    theirs.fd = -1;

    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::vector<uint8_t> answer;
    bool complete = false;
    {
        std::vector<uint8_t> head(kRequestMagic, kRequestMagic + 4);
        head.push_back(uint8_t(format));
        PutLE(head, size, 8);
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
        if (sendAll(head.data(), head.size()) && sendAll(data, size)) {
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
    if (answer[4] != 0) {
        const size_t n = answer.size() >= 9 ? size_t(GetLE(answer.data() + 5, 4)) : 0;
        std::string text = n > 0 && answer.size() >= 9 + n ? std::string(answer.begin() + 9, answer.begin() + 9 + long(n)) : "";
        throw PictureError(text.empty() ? "cannot decode" : text);
    }
    if (answer.size() < 22) throw PictureError("the decoding helper answered too little");
    const uint64_t w = GetLE(answer.data() + 5, 4), h = GetLE(answer.data() + 9, 4);
    if (w < 1 || h < 1 || w * h > kMaxPicturePixels || answer.size() != 22 + w * h * 3)
        throw PictureError("the decoding helper answered nonsense");
    Picture pic = MakeRgb24(int32_t(w), int32_t(h));
    pic.xDpi = int32_t(GetLE(answer.data() + 13, 4));
    pic.yDpi = int32_t(GetLE(answer.data() + 17, 4));
    pic.wasGrey = answer[21] != 0;
    for (uint64_t y = 0; y < h; ++y) std::memcpy(pic.Row(int32_t(y)), answer.data() + 22 + y * w * 3, size_t(w) * 3);
    return pic;
}

}  // namespace dorvane
