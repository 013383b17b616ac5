// codec_signatures.cpp: the byte checks of the codecs built apart (codec_signatures.h), and the
// EMF header reader (emf_metafile.h), which callers use to size a metafile before drawing it.
//
//   IsPlaceableWmf, IsStandardWmf, IsEnhancedMetafile, IsTiffBased
//   MngProbe, WmfProbe, RawProbe, ReadEmfHeader
#include "kit/codecs/codec_signatures.h"

#include "kit/codecs/codec_common.h"
#include "kit/codecs/emf_metafile.h"

#include <cstring>

namespace kitcodec {

namespace {

const uint8_t kMngSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kJngSignature[8] = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// The header record up to nHandles and its reserved word.
constexpr size_t kMinEmfHeaderBytes = 88;

}  // namespace

bool IsPlaceableWmf(const uint8_t* p, size_t size)
{
    return size >= 4 && GetLE32(p) == 0x9AC6CDD7;
}

bool IsStandardWmf(const uint8_t* p, size_t size)
{
    return size >= 18 && (GetLE16(p) == 1 || GetLE16(p) == 2) && GetLE16(p + 2) == 9 &&
           (GetLE16(p + 4) == 0x0300 || GetLE16(p + 4) == 0x0100);
}

bool IsEnhancedMetafile(const uint8_t* p, size_t size)
{
    return size >= 44 && GetLE32(p) == kEmrHeader && GetLE32(p + 40) == kEmfSignature;
}

bool IsTiffBased(const uint8_t* p, size_t size)
{
    return size >= 8 && ((p[0] == 'I' && p[1] == 'I' && (p[2] == 42 || p[2] == 'R' || p[2] == 'U') && p[3] == 0) ||
                         (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

bool MngProbe(const uint8_t* head, size_t size)
{
    return head && size >= 8 && (std::memcmp(head, kMngSignature, 8) == 0 || std::memcmp(head, kJngSignature, 8) == 0);
}

bool WmfProbe(const uint8_t* head, size_t size)
{
    return head && (IsPlaceableWmf(head, size) || IsStandardWmf(head, size) || IsEnhancedMetafile(head, size));
}

bool RawProbe(const uint8_t* head, size_t size)
{
    if (!head || size < 16) return false;
    if (IsTiffBased(head, size)) return true;
    if (std::memcmp(head + 6, "HEAPCCDR", 8) == 0) return true;   // Canon CRW
    if (std::memcmp(head, "FUJIFILM", 8) == 0) return true;       // Fuji RAF
    if (std::memcmp(head, "\0MRM", 4) == 0) return true;          // Minolta MRW
    if (std::memcmp(head, "FOVb", 4) == 0) return true;           // Sigma X3F
    return false;
}

}  // namespace kitcodec

using namespace kitcodec;

bool ReadEmfHeader(const uint8_t* data, size_t size, EmfHeader& header)
{
    if (!data || size < kMinEmfHeaderBytes || GetLE32(data) != kEmrHeader || GetLE32(data + 40) != kEmfSignature)
        return false;
    auto s32 = [data](size_t at) { return int32_t(GetLE32(data + at)); };
    header.boundsLeft = s32(8);
    header.boundsTop = s32(12);
    header.boundsRight = s32(16);
    header.boundsBottom = s32(20);
    header.frameLeft = s32(24);
    header.frameTop = s32(28);
    header.frameRight = s32(32);
    header.frameBottom = s32(36);
    header.bytes = GetLE32(data + 48);
    header.records = GetLE32(data + 52);
    header.handles = GetLE16(data + 56);
    return true;
}
