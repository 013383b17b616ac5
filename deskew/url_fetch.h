// url_fetch.h: fetching a picture from a web address into memory.
//
//   IsWebAddress   "http://", "https://" or "ftp://" at the start, in any case
//   FetchUrl       the whole body in memory, fetched by the helper process, or false
//   FetchUrlInProcess   the helper's side: libcurl in the calling process
//
// libcurl (with its TLS, Kerberos, LDAP and SSH libraries, and its resolver thread per look-up)
// is linked only into the helper process dorvane-decode (isolated_decode.h): a host that never
// fetches never maps it, and the fetch starts no thread in the host.
//
// Limits: 15 s to connect, 30 s without a byte, 300 s in all, at most 5 redirects among the three
// protocols, a body of at most kMaxFetchBytes. An HTTP status of 400 or more is a failure. No file
// is written; libcurl is used without signals so concurrent calls are safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

constexpr size_t kMaxFetchBytes = size_t(512) << 20;

bool IsWebAddress(const char* source);
bool FetchUrl(const std::string& url, std::vector<uint8_t>& body, size_t maxBytes = kMaxFetchBytes);
bool FetchUrlInProcess(const std::string& url, std::vector<uint8_t>& body, size_t maxBytes = kMaxFetchBytes);

}  // namespace dorvane
