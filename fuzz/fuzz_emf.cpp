// libFuzzer target: enhanced metafiles, as a file of format id 10 (libemf2svg and librsvg
// behind the kit's record checks) and as the editor pastes them, drawn at a small fixed size.
//
// The kit refuses most mutated files at its framing checks, so the bytes are also read as a
// bare run of records and wrapped in a sound frame (header, sizes, counts, end record): then
// every mutated record body reaches the library.
#include "fuzz_common.h"

#include "kit/codecs/emf_metafile.h"

#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Records of the input (type, size, body; sizes made to fit), framed as a 100 x 100 metafile.
std::vector<uint8_t> Framed(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> records;
    uint32_t count = 0;
    size_t at = 0;
    while (size - at >= 8 && count < 4096) {
        const uint32_t type = Get32(data + at) % 123;
        size_t length = (Get32(data + at + 4) & 0xFFFC);
        if (length < 8) length = 8;
        if (length > size - at) length = (size - at) & ~size_t(3);
        if (type == 1 || type == 14 || type == 0) {  // header and end records are ours
            at += length;
            continue;
        }
        Put32(records, type);
        Put32(records, uint32_t(length));
        records.insert(records.end(), data + at + 8, data + at + length);
        ++count;
        at += length;
    }
    std::vector<uint8_t> out;
    Put32(out, 1);
    Put32(out, 108);
    for (uint32_t v : {0u, 0u, 100u, 100u, 0u, 0u, 2646u, 2646u, 0x464D4520u, 0x10000u}) Put32(out, v);
    Put32(out, uint32_t(108 + records.size() + 20));
    Put32(out, count + 2);
    Put32(out, 16);  // object table of 16 entries
    for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u}) Put32(out, v);
    out.insert(out.end(), records.begin(), records.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put32(out, v);
    return out;
}

void Paste(const uint8_t* data, size_t size)
{
    RasterImage pasted;
    if (!RenderEnhancedMetafile(pasted, data, size, 48, 32) && pasted.LastErrorText()[0] == 0) __builtin_trap();
}

}  // namespace

FUZZ_LEAVE_OUT_METAFILE_LIBRARY_LEAKS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDecode(kFormatWmf, data, size, 1);
    Paste(data, size);
    const size_t skip = size >= 108 && Get32(data) == 1 ? 108 : 0;  // a seed's own header
    const std::vector<uint8_t> framed = Framed(data + skip, size - skip);
    Paste(framed.data(), framed.size());
    return 0;
}
