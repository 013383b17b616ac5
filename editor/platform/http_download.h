// http_download.h: HttpDownload, one synchronous HTTP(S) GET over libcurl.
//
//   HttpDownload::Get   fetches a web address into memory, telling each chunk's progress
//   Failure            why a transfer failed, one value per text the download dialog shows
//
// Notes:
//  1. Only http and https are fetched, also after a redirection (at most 10 are followed).
//  2. The transfer is bounded: 30 s to connect, and it is given up when less than one byte
//     a second arrives for 60 s; the body may hold at most maxBytes (256 MiB by default),
//     announced or not. Nothing in the reply is trusted to size a buffer.
//  3. A reply whose HTTP status is 400 or above is a failure (the body is an error page,
//     not the picture that was asked for).
//  4. The easy handle lives in a unique_ptr with curl_easy_cleanup as its deleter; libcurl's
//     global set-up runs once per process.
//  5. The progress callback runs on the calling thread, between chunks.
//  6. The body is read in chunks of up to 1024 bytes (libcurl's receive buffer is set to
//     that, its smallest size) and progress is told after each one, so the dialog's
//     "received/total" moves in steps of at most 1024.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HttpDownload {
public:
    enum class Failure {
        None,
        Session,     // libcurl could not be set up
        Connect,     // the server could not be found or reached
        Request,     // the address is not an http or https address libcurl accepts
        Transfer,    // the transfer broke off or stalled
        TooLarge,    // note 2
        HttpStatus,  // note 3
        OutOfMemory, // the body did not fit in memory
    };

    static constexpr size_t kDefaultMaxBytes = size_t(256) << 20;
    static constexpr size_t kChunkBytes = 1024;  // note 6

    // bytes received so far, the announced total (0 when the server does not say)
    using Progress = std::function<void(int64_t received, int64_t total)>;

    // True with the body in Data(); false with Error() set.
    bool Get(const std::string& url, const Progress& progress = {});

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t>& Data() { return m_data; }
    Failure Error() const { return m_failure; }
    long HttpStatus() const { return m_status; }
    // libcurl's own text of the last failure (for the curious; the dialog shows its own).
    const std::string& Detail() const { return m_detail; }

    size_t m_maxBytes = kDefaultMaxBytes;
    long m_connectTimeoutSeconds = 30;
    long m_stallSeconds = 60;

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);

    std::vector<uint8_t> m_data;
    Failure m_failure = Failure::None;
    long m_status = 0;
    std::string m_detail;
    const Progress* m_progress = nullptr;
    void* m_handle = nullptr;  // the running easy handle, for the announced length
    bool m_tooLarge = false;
    bool m_outOfMemory = false;
};
