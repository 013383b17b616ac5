// url_fetch.cpp: libcurl, one easy handle per fetch, in the helper process.
//
//   FetchUrlInProcess
#include "deskew/url_fetch.h"

#include <curl/curl.h>

#include <memory>
#include <sys/auxv.h>

namespace dorvane {

namespace {

struct Sink {
    std::vector<uint8_t>* body;
    size_t maxBytes;
    bool tooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->body->size() + n > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // makes libcurl stop with an error
    }
    try {
        sink->body->insert(sink->body->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
    } catch (...) {
        return 0;  // no exception through libcurl's frames
    }
    return n;
}

struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

bool FetchUrlInProcess(const std::string& url, std::vector<uint8_t>& body, size_t maxBytes)
{
    body.clear();
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) return false;
    Sink sink{&body, maxBytes};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Dorvane");
    // libcurl takes its proxy from the environment with plain getenv; a set-id process must not
    // let whoever started it route the fetch through a proxy of their choosing.
    if (::getauxval(AT_SECURE) != 0) curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK || sink.tooLarge) {
        body.clear();
        return false;
    }
    return true;
}

}  // namespace dorvane
