// http_download.cpp: HttpDownload over libcurl.
#include "editor/platform/http_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The deleter frees the handle on every return path of Get.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Note 4: once per process, before the first handle.
bool GlobalInit()
{
    // call_once makes the set-up run once even across threads. The result is kept, so after a
    // failed set-up every Get fails with Session and it is never retried.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

}  // namespace

// This is libcurl's write callback. Returning anything other than bytes aborts the transfer with a
// write error, which Get sorts out through the flags.
size_t HttpDownload::OnData(char* data, size_t size, size_t count, void* self)
{
    auto* d = static_cast<HttpDownload*>(self);
    const size_t bytes = size * count;
    // Written as a subtraction so nothing overflows. m_data.size() never exceeds m_maxBytes,
    // because every append passes this check. For example, with a maximum of 1024, 1000 bytes held
    // and 30 arriving, 30 > 24 stops the transfer.
    if (bytes > d->m_maxBytes - d->m_data.size()) {
        d->m_tooLarge = true;
        return 0;  // stops the transfer
    }
    // Nothing may unwind through libcurl's frames: a body that outgrows memory stops the
    // transfer like one that is too large.
    try {
        // Without a callback, or with an empty one, the whole block is appended at once and no
        // progress is told.
        if (!d->m_progress || !*d->m_progress) {
            d->m_data.insert(d->m_data.end(), data, data + bytes);
            return bytes;
        }
        curl_off_t total = -1;
        // total stays -1 when the length is unknown and is reported as 0.
        curl_easy_getinfo(static_cast<CURL*>(d->m_handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // Note 6: one report per chunk of up to kChunkBytes, however much libcurl hands over.
        for (size_t done = 0; done < bytes;) {
            // For example, 2500 bytes are stored and reported as 1024, 1024 and 452: three
            // reports.
            const size_t chunk = std::min(kChunkBytes, bytes - done);
            d->m_data.insert(d->m_data.end(), data + done, data + done + chunk);
            done += chunk;
            (*d->m_progress)(int64_t(d->m_data.size()), total > 0 ? int64_t(total) : 0);
        }
    } catch (const std::bad_alloc&) {
        d->m_outOfMemory = true;
        return 0;
    }
    return bytes;
}

bool HttpDownload::Get(const std::string& url, const Progress& progress)
{
    // Everything is reset, so an object that is reused reports only this call's outcome.
    m_data.clear();
    m_failure = Failure::None;
    m_status = 0;
    m_detail.clear();
    m_tooLarge = false;
    m_outOfMemory = false;
    if (!GlobalInit()) {
        m_failure = Failure::Session;
        return false;
    }
    Easy easy(curl_easy_init());
    if (!easy) {
        m_failure = Failure::Session;
        return false;
    }
    CURL* h = easy.get();
    // libcurl fills this buffer on failure; it must outlive curl_easy_perform. It starts zeroed,
    // so an empty first byte means libcurl wrote no text.
    char errorText[CURL_ERROR_SIZE] = {};
    HeaderList headers(curl_slist_append(nullptr, "Accept: */*"));
    // Appending to an existing list keeps its head, so headers still owns the whole list.
    if (headers) curl_slist_append(headers.get(), "Cache-Control: no-cache");

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "pictrel");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // Note 1.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Note 2.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, m_connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, m_stallSeconds);
    // An announced length above the maximum is refused up front as CURLE_FILESIZE_EXCEEDED; a body
    // without an announced length is caught in OnData.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBytes));
    // Stops libcurl from using signals for its timeouts.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, long(kChunkBytes));  // note 6
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpDownload::OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

    // OnData reads these only while curl_easy_perform runs; they are cleared right after.
    m_progress = &progress;
    m_handle = h;
    const CURLcode result = curl_easy_perform(h);
    m_progress = nullptr;
    m_handle = nullptr;
    // The status is read even after a failure; it is 0 when no response came.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    m_detail = errorText[0] ? errorText : curl_easy_strerror(result);

    if (result != CURLE_OK) {
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: m_failure = Failure::Connect; break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: m_failure = Failure::Request; break;
        case CURLE_FILESIZE_EXCEEDED: m_failure = Failure::TooLarge; break;
        default:
            // An abort from OnData lands here, and its flags decide whether the failure is
            // OutOfMemory, TooLarge or Transfer.
            m_failure = m_outOfMemory ? Failure::OutOfMemory : m_tooLarge ? Failure::TooLarge : Failure::Transfer;
            break;
        }
        // On any failure the partial body is discarded.
        m_data.clear();
        return false;
    }
    // For example, a 404 ends the transfer cleanly but still fails, with the error page thrown
    // away.
    if (m_status >= 400) {  // note 3
        m_failure = Failure::HttpStatus;
        m_data.clear();
        return false;
    }
    return true;
}
