// row_ops.h: shared machinery of the kit's pixel operations (filters, colour, channels, mix).
//
//   RunRows              runs a per-row body over a band of rows on several threads, with
//                        progress (completed rows * 100 / rows) and the abort check per row
//   RowThreadCount       how many threads RunRows uses for a given amount of work
//   ControlImage         the image whose progress and abort flag a row loop uses
//   RunOnThreads         runs work(0 .. count - 1) on the calling thread and the kit's kept threads
//   SetRowThreads        fixes that count (tests and benchmarks compare one thread with many)
//   HasAvx2, HasAvx2Fma  the processor has 256-bit integer vectors (and fused multiply-add) and
//                        the kit may use them
//   SetVectorUnits       false keeps every operation on its plain loops (tests compare the two)
//   UsableCores          the cores this process may run on (its affinity mask)
//   ThreadCap            the most threads a kit call made on this thread may use (0: no cap)
//   CapThreads           a planned thread count limited by ThreadCap
//   ScopedThreadCap      sets ThreadCap for the calling thread while it lives
//   RegionOf             the rows and columns an operation visits: selection box or whole image
//   IsGrey8              8 bits per pixel with the identity grey palette
//   PaletteMapper        nearest palette entry for a colour, safe per thread (no shared cache)
//   WithTrueColour       runs a 24-bit operation on a palette image and maps the result back
//   MapColours           colour -> colour on the selected pixels (24 bits) or the palette
//
// Threads: RunRows is used only where every output pixel depends on unchanged input, so the
// result is the same as a serial run. After an abort the set of finished rows may differ from
// a serial run; the operation then returns false and its image is only seen by a caller that
// is throwing it away.
#pragma once

#include "kit/raster_image.h"

#include <cstdint>
#include <functional>

namespace kitops {

struct Region {
    int32_t left = 0, bottom = 0, right = 0, top = 0;  // left <= x < right, bottom <= y < top
    bool Empty() const { return left >= right || bottom >= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return top - bottom; }
};

// The selection box clipped to the image when a selection plane exists, else the whole image.
Region RegionOf(const RasterImage& img);

bool IsGrey8(const RasterImage& img);

// Threads for `rows` rows of `bytesPerRow` bytes each: 1 for small work (tests, thumbnails),
// else up to the cores the process may use (at most 16). SetRowThreads wins when set.
int RowThreadCount(int64_t rows, int64_t bytesPerRow);

// 0 (the default) lets RowThreadCount choose; 1 runs every RunRows loop serially; more forces
// that many threads (at most one per row). The results are the same whatever the count.
void SetRowThreads(int threads);

// The vector paths of the operations give the same bytes as their plain loops; they are chosen
// at run time, as the processor allows. SetVectorUnits(false) turns them off for the whole
// process until it is set true again, so that a machine with the vectors can test the loops a
// machine without them runs.
bool HasAvx2();
bool HasAvx2Fma();
void SetVectorUnits(bool allowed);

// The cores the process may run on: its affinity mask when the system tells it (a process
// pinned to one core gains nothing from more threads), else the hardware's count; at least 1.
int UsableCores();
// A host that must keep a whole call on its own thread (Dorvane) caps the kit for that thread:
// every place where the kit would start threads of its own, codecs included, asks CapThreads.
// The cap belongs to the calling thread, so concurrent callers with other caps do not meet.
int ThreadCap();
int CapThreads(int planned);

class ScopedThreadCap {
public:
    explicit ScopedThreadCap(int cap);
    ~ScopedThreadCap();
    ScopedThreadCap(const ScopedThreadCap&) = delete;
    ScopedThreadCap& operator=(const ScopedThreadCap&) = delete;

private:
    int m_saved;
};

// Calls work(i) once for every i in [0, count), on the calling thread and on threads the kit
// keeps for the whole process (any index on any of them), and returns when every call has
// returned. An index no kept thread is free for runs on the calling thread, so work must not
// wait for another index to start; it may wait for rows that an index already running will
// finish. The first exception thrown by work is rethrown here once the others are done.
void RunOnThreads(int count, const std::function<void(int)>& work);

struct RunOptions {
    bool progress = true;    // write progress as rows complete
    bool checkAbort = true;  // stop at the next row once the abort flag is set
    int threads = 0;         // 0: RowThreadCount
};

// The image whose progress and abort flag a loop over img's rows reports to and reads: img
// itself, or the palette image while WithTrueColour runs an operation on its working copy.
RasterImage& ControlImage(RasterImage& img);

// Calls body(y) once for every y in [y0, y1) (any order, several threads). Returns false when
// it stopped because the abort flag was set.
bool RunRows(RasterImage& img, int32_t y0, int32_t y1, int64_t bytesPerRow,
             const std::function<void(int32_t)>& body, RunOptions opt = {});

// Nearest palette entry without the image's one-entry cache: each mapper keeps its own
// last-colour memo, so give each thread its own mapper.
class PaletteMapper {
public:
    explicit PaletteMapper(const RasterImage& img) : m_img(img) {}
    uint8_t operator()(RgbQuad c)
    {
        c.rgbReserved = 0;
        if (m_valid && c == m_last) return m_index;
        m_last = c;
        m_index = m_img.NearestPaletteIndexUncached(c);
        m_valid = true;
        return m_index;
    }

private:
    const RasterImage& m_img;
    RgbQuad m_last{};
    uint8_t m_index = 0;
    bool m_valid = false;
};

// For a palette image: makes a 24-bit working copy (pixels, selection, no alpha), runs op on it
// and writes back every selected pixel of the region as its nearest palette entry. Returns
// op's result (false leaves the image unchanged) or false with a text when the copy fails.
// While op runs, RunRows reports progress to and reads the abort flag of img, not the copy.
bool WithTrueColour(RasterImage& img, const std::function<bool(RasterImage&)>& op);

// f(colour) -> colour on the selected pixels of the region of a 24-bit image (every pixel when
// useSelection is false), or on every palette entry of a palette image (whole picture; the
// entries' fourth bytes are kept). f sees and returns colours with a fourth byte of 0 and may
// run on several threads at once.
template <class F>
bool MapColours(RasterImage& img, F f, bool useSelection = true)
{
    if (img.BitsPerPixel() != 24) {
        const RgbQuad* pal = img.PaletteData();
        for (uint32_t i = 0; i < img.PaletteColorCount(); ++i) {
            const RgbQuad c = f(RgbQuad{pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed, 0});
            img.SetPaletteEntry(i, c.rgbRed, c.rgbGreen, c.rgbBlue, pal[i].rgbReserved);
        }
        return true;
    }
    const Region r = useSelection ? RegionOf(img) : Region{0, 0, img.Width(), img.Height()};
    const bool sel = useSelection && img.HasSelection();
    return RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 3 * 8, [&](int32_t y) {
        uint8_t* p = img.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            uint8_t* q = p + size_t(x) * 3;
            const RgbQuad c = f(RgbQuad{q[0], q[1], q[2], 0});
            q[0] = c.rgbBlue;
            q[1] = c.rgbGreen;
            q[2] = c.rgbRed;
        }
    });
}

// Writes p into the progress field only when it is larger than the value there, so that
// threads finishing rows out of order never make it go back.
void RaiseProgress(RasterImage& img, int32_t p);

}  // namespace kitops
