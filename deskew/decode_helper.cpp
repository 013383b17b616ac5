// decode_helper.cpp: the helper process's side (isolated_decode.h): the heavy libraries,
// called directly.
//
//   DecodeInProcess, RunDecodeHelper
#include "deskew/helper_protocol.h"
#include "deskew/isolated_decode.h"
#include "deskew/kit_bridge.h"
#include "deskew/own_formats.h"
#include "deskew/url_fetch.h"
#include "kit/raster_types.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace dorvane {

namespace {

using namespace helper;

// Blocking full write/read on plain descriptors.
bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A failure other than an interrupted call, or a write of zero bytes, ends the copy with
        // false; an interrupted call is simply retried.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}
// The same loop for reading; a read of 0 means the other end closed before size bytes arrived, so
// the call fails instead of looping.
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

// Answers a picture: the four magic bytes, the picture kind, the head from PutPictureHead, then
// height x stride bytes of rows written straight from the picture's own buffer.
bool AnswerPicture(int fd, const Picture& pic)
{
    std::vector<uint8_t> answer(kAnswerMagic, kAnswerMagic + 4);
    answer.push_back(kAnswerPicture);
    PutPictureHead(answer, pic);
    return WriteAll(fd, answer.data(), answer.size()) && WriteAll(fd, pic.bits.data(), size_t(pic.height) * pic.stride);
}

// Answers raw bytes: the magic, the bytes kind, the length in 8 bytes, then the bytes themselves.
bool AnswerBytes(int fd, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> answer(kAnswerMagic, kAnswerMagic + 4);
    answer.push_back(kAnswerBytes);
    PutLE(answer, bytes.size(), 8);
    return WriteAll(fd, answer.data(), answer.size()) && WriteAll(fd, bytes.data(), bytes.size());
}

}  // namespace

// A value outside the four enumerators matches no case and falls through to the error.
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

// Serves one request: a fixed head (4 magic bytes, the kind at byte 4, a 4-byte format id at 5, an
// 8-byte size at 9), then size bytes of data. Returns 0 after an answer, 1 after an error answer,
// 2 when the request or the pipe is unusable.
int RunDecodeHelper(int fdIn, int fdOut)
{
    uint8_t head[kRequestHeadBytes];
    if (!ReadAll(fdIn, head, sizeof head) || std::memcmp(head, kRequestMagic, 4) != 0) return 2;
    const uint8_t kind = head[4];
    const uint32_t formatId = uint32_t(GetLE(head + 5, 4));
    const uint64_t size = GetLE(head + 9, 8);
    // The size is checked before allocating, so a corrupt head cannot ask for a huge buffer.
    if (size > kMaxRequestBytes) return 2;
    try {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (!ReadAll(fdIn, data.data(), data.size())) return 2;
        bool sent = false;
        if (kind == kKitDecode) {
            const Picture pic = KitDecode(data.data(), data.size(), formatId);
            if (pic.Empty()) throw PictureError("no picture");
            sent = AnswerPicture(fdOut, pic);
        } else if (kind == kEncodeHdPhoto) {
            const Picture pic = ReadPicture(data.data(), data.size());
            sent = AnswerBytes(fdOut, EncodeHdPhotoInProcess(pic));
        } else if (kind == kFetch) {
            // A fetch request holds the byte limit in its first 8 bytes and the address in the
            // rest.
            if (data.size() < 8) throw PictureError("no address");
            const size_t maxBytes = size_t(GetLE(data.data(), 8));
            std::vector<uint8_t> body;
            if (!FetchUrlInProcess(std::string(data.begin() + 8, data.end()), body, maxBytes))
                throw PictureError("cannot fetch the address");
            sent = AnswerBytes(fdOut, body);
        } else {
            // These readers have always answered in 24 bits, which their callers rely on.
            const Picture pic = ToRgb24(DecodeInProcess(static_cast<IsolatedFormat>(kind), data.data(), data.size()));
            if (pic.Empty()) throw PictureError("no picture");
            sent = AnswerPicture(fdOut, pic);
        }
        // A partly written answer also gives 2.
        return sent ? 0 : 2;
    } catch (const std::exception& e) {
        std::vector<uint8_t> answer(kAnswerMagic, kAnswerMagic + 4);
        answer.push_back(kAnswerError);
        const size_t n = std::strlen(e.what());
        PutLE(answer, n, 4);
        answer.insert(answer.end(), e.what(), e.what() + n);
        return WriteAll(fdOut, answer.data(), answer.size()) ? 1 : 2;
    }
}

}  // namespace dorvane
