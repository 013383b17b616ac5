// helper_formats.cpp: what libdorvane.so itself knows of the formats and fetches left to the
// helper process (isolated_decode.h): their signatures.
//
//   IsDicom, IsAvi, IsHdPhoto, IsWebAddress
#include "deskew/own_formats.h"
#include "deskew/url_fetch.h"

#include <cstring>
#include <strings.h>

namespace dorvane {

bool IsDicom(const uint8_t* data, size_t size) { return size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0; }

bool IsAvi(const uint8_t* data, size_t size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "AVI ", 4) == 0;
}

bool IsHdPhoto(const uint8_t* data, size_t size)
{
    return size >= 4 && data[0] == 'I' && data[1] == 'I' && data[2] == 0xBC && (data[3] == 0x00 || data[3] == 0x01);
}

bool IsWebAddress(const char* source)
{
    if (!source) return false;
    for (const char* prefix : {"http://", "https://", "ftp://"})
        if (strncasecmp(source, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

}  // namespace dorvane
