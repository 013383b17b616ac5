// decrease_bpp.cpp: DecreaseBpp, SetDefaultPalette and the standard palettes.
//
// Notes on DecreaseBpp:
//  1. Without diffusion each pixel depends only on its own source colour, so rows run in
//     parallel, each thread with its own nearest-colour memo (the image's one-entry cache is
//     never touched from two threads).
//  2. With diffusion the scan is bottom row first, left to right, never serpentine. The error of
//     a pixel is (source colour - chosen palette colour) per channel; the fourth byte is not
//     diffused. It goes to the right neighbour with weight 7, then on the row above (y + 1) to
//     x - 1 with 2, x with 4 and x + 1 with 1, in that order; weights are sixteenths, so 14/16
//     of the error is passed on and 2/16 dropped.
//  3. Each share is (weight * error) / 16 with integer division (toward zero), added to the
//     neighbour's channel and limited to 0..255 at once, before the next share arrives.
//  4. The source picture is the error buffer: a 24-bit source keeps the corrected values as
//     they are; a paletted source stores every corrected neighbour as the nearest entry of its
//     own palette (its important colours), so later reads see that entry's colour. The snap
//     happens on every write, even for a zero error. We keep the two rows in play in a buffer
//     instead of writing into the source; the source is replaced at the end anyway, and the
//     values read are the same.
//  5. Neighbours outside the picture receive nothing; the top row passes nothing upwards and
//     the last column nothing to the right.
//  6. Large 24-bit pictures are diffused on several threads as a wavefront, in place in the
//     source rows (they are the error buffer and are replaced at the end). Pixel (x, y) receives
//     its shares from row y - 1 (from x - 1, x, x + 1) and then from (x - 1, y); so row y may take
//     pixel x once row y - 1 has finished pixel x + 2. Then every pixel sees the same shares in
//     the same order as in the serial scan and the result is identical. Rows publish how far they
//     are with release stores; the row above waits for them with acquire loads, spinning briefly
//     and then sleeping on the word. After an abort the rows stop (the result is thrown away by
//     its caller); every row given up is published as finished, so no thread sleeps for ever.
//  7. SetDecreaseBppThreads fixes the thread count (tests compare one thread with several).
#include "imageops/decrease_bpp.h"

#include "imageops/op_support.h"
#include "imageops/palette_search.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_threads{0};

constexpr char kTargetAboveSource[] = "DecreaseBpp: target BPP greater than source BPP";
constexpr char kTargetUnsupported[] = "DecreaseBpp: target BPP must be 1, 4 or 8";

const RgbQuad kPalette16[16] = {
    {0, 0, 0, 0},     {0, 0, 128, 0},     {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},   {128, 0, 128, 0},   {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0}, {255, 255, 255, 0},
};

// The 256-colour table in its four blocks: 10 fixed colours, 18 hue groups of 12 tints and
// shades, 20 greys, 10 fixed colours.
void Build256(RgbQuad* out)
{
    static const uint8_t first[10][3] = {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},
                                         {128, 128, 0}, {0, 0, 128},     {128, 0, 128},
                                         {0, 128, 128}, {192, 192, 192}, {192, 220, 192},
                                         {166, 202, 240}};
    static const uint8_t keys[18][3] = {
        {255, 170, 0}, {255, 85, 0},  {255, 0, 0},   {255, 0, 85},  {255, 0, 170}, {255, 0, 255},
        {170, 0, 255}, {85, 0, 255},  {0, 0, 255},   {0, 85, 255},  {0, 170, 255}, {0, 255, 255},
        {0, 255, 170}, {0, 255, 85},  {0, 255, 0},   {85, 255, 0},  {170, 255, 0}, {255, 255, 0}};
    // Channel value of entry k of a group, by the key colour's value of that channel.
    auto ramp = [](uint8_t key, int k) -> uint8_t {
        static const uint8_t v255[12] = {255, 255, 255, 255, 255, 255, 255, 220, 185, 150, 115, 80};
        static const uint8_t v170[12] = {240, 226, 212, 198, 184, 170, 170, 146, 122, 98, 74, 50};
        static const uint8_t v85[12] = {227, 199, 171, 143, 115, 87, 85, 73, 61, 49, 37, 25};
        static const uint8_t v0[12] = {212, 177, 142, 107, 72, 37, 0, 0, 0, 0, 0, 0};
        switch (key) {
        case 255: return v255[k];
        case 170: return v170[k];
        case 85: return v85[k];
        default: return v0[k];
        }
    };
    static const uint8_t last[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                        {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                        {255, 255, 255}};
    for (int i = 0; i < 10; ++i) out[i] = MakeRgbQuad(first[i][0], first[i][1], first[i][2]);
    for (int g = 0; g < 18; ++g) {
        const uint8_t* key = keys[g];
        // Groups whose key has only 0 and 255 channels carry 254 in their first shade.
        const bool pure = std::all_of(key, key + 3, [](uint8_t v) { return v == 0 || v == 255; });
        for (int k = 0; k < 12; ++k) {
            uint8_t c[3];
            for (int ch = 0; ch < 3; ++ch) {
                c[ch] = ramp(key[ch], k);
                if (pure && k == 6 && c[ch] == 255) c[ch] = 254;
            }
            out[10 + 12 * g + k] = MakeRgbQuad(c[0], c[1], c[2]);
        }
    }
    for (int i = 0; i < 20; ++i) {
        const uint8_t v = uint8_t(242 - 12 * i);
        out[226 + i] = MakeRgbQuad(v, v, v);
    }
    for (int i = 0; i < 10; ++i) out[246 + i] = MakeRgbQuad(last[i][0], last[i][1], last[i][2]);
}

// Row y of img as B, G, R triples (palette colours for paletted images).
void ReadRowBgr(const RasterImage& img, int32_t y, uint8_t* bgr)
{
    const int32_t w = img.Width();
    const uint8_t* row = img.Row(y);
    if (img.BitsPerPixel() == 24) {
        std::memcpy(bgr, row, size_t(w) * 3);
        return;
    }
    const RgbQuad* pal = img.PaletteData();
    const uint32_t used = img.PaletteColorCount();
    for (int32_t x = 0; x < w; ++x) {
        uint8_t i;
        switch (img.BitsPerPixel()) {
        case 8: i = row[x]; break;
        case 4: i = (x & 1) ? uint8_t(row[x >> 1] & 0x0F) : uint8_t(row[x >> 1] >> 4); break;
        default: i = uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1); break;
        }
        const RgbQuad q = i < used ? pal[i] : RgbQuad{};
        bgr[3 * x] = q.rgbBlue;
        bgr[3 * x + 1] = q.rgbGreen;
        bgr[3 * x + 2] = q.rgbRed;
    }
}

// Stores palette index i at x of a zero-filled (or same-row) packed row.
void PutIndex(uint8_t* row, int bpp, int32_t x, uint8_t i)
{
    switch (bpp) {
    case 8: row[x] = i; break;
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (i & 0x0F)) : uint8_t((b & 0x0F) | (i << 4));
        break;
    }
    default: {
        uint8_t& b = row[x >> 3];
        const uint8_t m = uint8_t(0x80 >> (x & 7));
        b = (i & 1) ? uint8_t(b | m) : uint8_t(b & ~m);
        break;
    }
    }
}

// One row converted from its B, G, R triples into the work image.
void WriteRow(RasterImage& work, int32_t y, const uint8_t* bgr, PaletteMemo* memo)
{
    uint8_t* row = work.Row(y);
    const int32_t w = work.Width();
    if (work.BitsPerPixel() == 24) {
        std::memcpy(row, bgr, size_t(w) * 3);
        return;
    }
    const int bpp = work.BitsPerPixel();
    for (int32_t x = 0; x < w; ++x) PutIndex(row, bpp, x, (*memo)(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]));
}

// Note 3 and 4: one share of the error into the pixel at p (three bytes B, G, R).
struct Diffuser {
    const PaletteSearch* sourceSearch = nullptr;  // paletted source: snap to its palette
    PaletteMemo* sourceMemo = nullptr;

    void Add(uint8_t* p, int weight, const int32_t* e) const
    {
        for (int ch = 0; ch < 3; ++ch) {
            const int32_t v = int32_t(p[ch]) + (weight * e[ch]) / 16;
            p[ch] = uint8_t(std::clamp(v, 0, 255));
        }
        if (sourceMemo) {
            const RgbQuad& q = sourceSearch->Entry((*sourceMemo)(p[2], p[1], p[0]));
            p[0] = q.rgbBlue;
            p[1] = q.rgbGreen;
            p[2] = q.rgbRed;
        }
    }
};

// A finer search grid costs a few milliseconds to build and pays for itself on large pictures.
int SearchGrid(const RasterImage& img)
{
    return int64_t(img.Width()) * img.Height() >= (int64_t(1) << 20) ? 4 : 3;
}

// Pixels x0 .. x1 - 1 of one row (note 2): cur holds the row's colours as B, G, R, next the row
// above (null for the top row), out the work image's row.
void DiffuseSpan(uint8_t* cur, uint8_t* next, uint8_t* out, int bpp, int32_t w, int32_t x0, int32_t x1,
                 const PaletteSearch& target, PaletteMemo& memo, const Diffuser& diff)
{
    for (int32_t x = x0; x < x1; ++x) {
        uint8_t* c = cur + size_t(x) * 3;
        int32_t e[3];
        if (bpp != 24) {
            const uint8_t i = memo(c[2], c[1], c[0]);
            PutIndex(out, bpp, x, i);
            const RgbQuad& q = target.Entry(i);
            e[0] = int32_t(c[0]) - q.rgbBlue;
            e[1] = int32_t(c[1]) - q.rgbGreen;
            e[2] = int32_t(c[2]) - q.rgbRed;
        } else {
            std::memcpy(out + size_t(x) * 3, c, 3);
            e[0] = e[1] = e[2] = 0;
        }
        if (x + 1 < w) diff.Add(c + 3, 7, e);
        if (next) {
            uint8_t* n = next + size_t(x) * 3;
            if (x > 0) diff.Add(n - 3, 2, e);
            diff.Add(n, 4, e);
            if (x + 1 < w) diff.Add(n + 3, 1, e);
        }
    }
}

void DiffuseRows(RasterImage& img, RasterImage& work)
{
    const int32_t w = img.Width(), h = img.Height();
    const PaletteSearch target(work, SearchGrid(img));
    PaletteMemo targetMemo(target);
    const bool paletteIn = img.BitsPerPixel() != 24;
    const PaletteSearch source = paletteIn ? PaletteSearch(img) : PaletteSearch();
    PaletteMemo sourceMemo(source);
    Diffuser diff{paletteIn ? &source : nullptr, paletteIn ? &sourceMemo : nullptr};

    std::vector<uint8_t> cur(size_t(w) * 3), next(size_t(w) * 3);
    ReadRowBgr(img, 0, cur.data());
    for (int32_t y = 0; y < h; ++y) {
        if (img.AbortFlag() != 0) break;
        img.SetProgressPercent(int32_t(int64_t(y) * 100 / h));
        const bool above = y + 1 < h;
        if (above) ReadRowBgr(img, y + 1, next.data());
        DiffuseSpan(cur.data(), above ? next.data() : nullptr, work.Row(y), work.BitsPerPixel(), w, 0, w, target,
                    targetMemo, diff);
        cur.swap(next);
    }
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Note 6: a 24-bit source diffused on several threads, in place in its own rows.
void DiffuseRowsWavefront(RasterImage& img, RasterImage& work, int threads)
{
    const int32_t w = img.Width(), h = img.Height();
    const PaletteSearch target(work, SearchGrid(img));
    const int bpp = work.BitsPerPixel();
    std::unique_ptr<std::atomic<int32_t>[]> done(new std::atomic<int32_t>[size_t(h)]);
    for (int32_t y = 0; y < h; ++y) done[size_t(y)].store(0, std::memory_order_relaxed);
    std::atomic<int32_t> nextRow{0};
    std::atomic<int64_t> rowsDone{0};
    std::atomic<bool> stop{false};
    constexpr int32_t kChunk = 128;

    // A row given up after an abort still publishes itself as finished, so that the row above,
    // blocked on it, wakes up and gives up too.
    auto publish = [&](int32_t y, int32_t x) {
        done[size_t(y)].store(x, std::memory_order_release);
        done[size_t(y)].notify_all();
    };
    auto worker = [&]() {
        PaletteMemo memo(target);
        const Diffuser diff{};
        for (;;) {
            const int32_t y = nextRow.fetch_add(1, std::memory_order_relaxed);
            if (y >= h) return;
            if (stop.load(std::memory_order_relaxed) || img.AbortFlag() != 0) {
                stop.store(true, std::memory_order_relaxed);
                publish(y, w);
                continue;
            }
            uint8_t* cur = img.Row(y);
            uint8_t* next = y + 1 < h ? img.Row(y + 1) : nullptr;
            uint8_t* out = work.Row(y);
            for (int32_t x0 = 0; x0 < w; x0 += kChunk) {
                const int32_t x1 = std::min(w, x0 + kChunk);
                if (y > 0) {
                    // Spin a little (the row below is usually just ahead), then sleep until the
                    // row below publishes again: a waiting thread must not take the processor
                    // from the one it waits for.
                    const int32_t need = std::min(w, x1 + 2);
                    int32_t seen = done[size_t(y - 1)].load(std::memory_order_acquire);
                    for (int spins = 0; seen < need; ++spins) {
                        if (spins < 512) {
                            CpuRelax();
                            seen = done[size_t(y - 1)].load(std::memory_order_acquire);
                            continue;
                        }
                        done[size_t(y - 1)].wait(seen, std::memory_order_acquire);
                        seen = done[size_t(y - 1)].load(std::memory_order_acquire);
                    }
                    if (stop.load(std::memory_order_relaxed)) {
                        publish(y, w);
                        break;
                    }
                }
                DiffuseSpan(cur, next, out, bpp, w, x0, x1, target, memo, diff);
                publish(y, x1);
            }
            const int64_t d = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
            kitops::RaiseProgress(img, int32_t(d * 100 / h));
        }
    };
    kitops::RunOnThreads(threads, [&](int) { worker(); });
}

int DiffusionThreads(const RasterImage& img, const RasterImage& work)
{
    if (img.BitsPerPixel() != 24 || work.BitsPerPixel() == 24 || img.Height() < 2) return 1;
    const int forced = g_threads.load(std::memory_order_relaxed);
    if (forced > 0) return kitops::CapThreads(forced);
    if (int64_t(img.Width()) * img.Height() < (int64_t(1) << 18)) return 1;
    // A wavefront stalls behind any thread the system preempts, so more threads pay off less
    // on a busy machine; four gave the best times on a shared eight-core machine.
    const unsigned hw = std::thread::hardware_concurrency();
    return kitops::CapThreads(int(std::clamp<unsigned>(hw, 1, 4)));
}

}  // namespace

void SetDecreaseBppThreads(int threads)
{
    g_threads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

uint32_t StandardPalette(int bpp, RgbQuad* out)
{
    switch (bpp) {
    case 1:
        out[0] = MakeRgbQuad(0, 0, 0);
        out[1] = MakeRgbQuad(255, 255, 255);
        return 2;
    case 4: std::memcpy(out, kPalette16, sizeof(kPalette16)); return 16;
    case 8: Build256(out); return 256;
    default: return 0;
    }
}

void SetDefaultPalette(RasterImage& img)
{
    if (!img.HasImage()) return;
    RgbQuad table[256];
    const uint32_t n = StandardPalette(img.BitsPerPixel(), table);
    if (n) img.SetPaletteQuads(table, n);
}

bool DecreaseBpp(RasterImage& img, uint32_t targetBpp, bool errorDiffusion, const RgbQuad* palette,
                 uint32_t importantColors)
{
    if (!img.HasImage()) return false;
    const uint32_t bpp = uint32_t(img.BitsPerPixel());
    if (bpp < targetBpp) return img.Fail(kTargetAboveSource);
    if (bpp == targetBpp) {
        const uint32_t own = img.Header().biClrImportant;
        if (importantColors == 0 || (own != 0 && own < importantColors)) return true;
        // A true-colour picture converted again at its own depth keeps every colour.
        if (bpp == 24) return true;
    }
    // Only the three palette depths: the kit's Create would quietly make 2 into 4 bits and 16
    // into 24.
    if (targetBpp != 1 && targetBpp != 4 && targetBpp != 8) return img.Fail(kTargetUnsupported);

    RasterImage work(0);
    work.CopyInfoRecord(img);
    work.Create(img.Width(), img.Height(), int(targetBpp), img.FormatId());
    if (!work.HasImage()) return img.Fail(work.LastErrorText());
    if (importantColors) work.SetImportantColors(importantColors);
    work.SelectionCopyFrom(img);
    work.AlphaCopyFrom(img);
    if (palette) {
        const uint32_t count = importantColors ? importantColors : (1u << targetBpp);
        work.SetPaletteQuads(palette, count);
    } else {
        SetDefaultPalette(work);
    }

    const int32_t w = img.Width(), h = img.Height();
    if (errorDiffusion) {
        const int threads = DiffusionThreads(img, work);
        if (threads > 1) DiffuseRowsWavefront(img, work, threads);
        else DiffuseRows(img, work);
    } else {
        const PaletteSearch target(work, SearchGrid(img));
        kitops::RunRows(img, 0, h, int64_t(w) * 24, [&](int32_t y) {
            std::vector<uint8_t> bgr(size_t(w) * 3);
            PaletteMemo memo(target);
            ReadRowBgr(img, y, bgr.data());
            WriteRow(work, y, bgr.data(), &memo);
        });
    }
    imageops::TakeOver(img, work);
    return true;
}
