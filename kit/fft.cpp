// fft.cpp: FFT2D over FFTW (rules in fft.h).
#include "kit/fft.h"

#include "kit/row_ops.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using namespace kitops;

namespace {

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex& PlannerMutex()
{
    // A function-local static is constructed once, on first use, even when threads race to reach
    // it.
    static std::mutex m;
    return m;
}

struct Plan {
    fftw_plan plan = nullptr;
    ~Plan()
    {
        if (plan) {
            // Destruction takes the same lock as creation, so plans can be freed while another
            // thread is planning.
            std::lock_guard<std::mutex> lock(PlannerMutex());
            fftw_destroy_plan(plan);
        }
    }
};

struct FftwBuffer {
    fftw_complex* p = nullptr;
    // fftw_malloc gives the alignment the plans are made with. At least one element is allocated,
    // and copying is deleted so only one owner frees the memory.
    explicit FftwBuffer(size_t n) : p(static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * std::max<size_t>(n, 1)))) {}
    ~FftwBuffer() { fftw_free(p); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
};

int32_t NextPowerOfTwo(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// v & (v - 1) clears the lowest set bit, which leaves zero only for a single set bit. Zero and
// negative values are excluded first.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The transforms' rounding stays near 1e-16 of the largest part for every length (prime
// lengths included); 1e-12 leaves it a wide margin while a true value that small would move no
// level by more than a hundred-thousandth.
constexpr double kRoundingNoise = 1e-12;

// The grey levels of img (note 1) at W x H (note 2), as level - 128.
bool ReadPlane(const RasterImage& src, int32_t W, int32_t H, std::vector<double>& out, RasterImage& host)
{
    RasterImage grey(src, true, false, false);
    // Fail receives the copy's own error text when there is one, otherwise a fixed message.
    if (!grey.HasImage()) return host.Fail(grey.LastErrorText()[0] ? grey.LastErrorText() : "FFT2D: not enough memory");
    // GrayScale runs only when the copy is not already 8-bit with a grey palette.
    if (!(grey.BitsPerPixel() == 8 && grey.HasGrayPalette()) && !grey.GrayScale())
        return host.Fail(grey.LastErrorText()[0] ? grey.LastErrorText() : "FFT2D: grey conversion failed");
    const int32_t sw = grey.Width(), sh = grey.Height();
    try {
        out.assign(size_t(W) * size_t(H), 0.0);
    } catch (const std::bad_alloc&) {
        return host.Fail("FFT2D: not enough memory");
    }
    for (int32_t y = 0; y < H; ++y) {
        const double fy = sh == H ? double(y) : double(y) * sh / H;
        // Bilinear resampling. For example, sh 300 and H 512 give fy 299.41 at y = 511, j0 = 299,
        // and j1 clamped to 299, so the last row repeats.
        const int32_t j0 = std::min(int32_t(fy), sh - 1), j1 = std::min(j0 + 1, sh - 1);
        const double ay = fy - j0;
        const uint8_t* r0 = grey.Row(j0);
        const uint8_t* r1 = grey.Row(j1);
        for (int32_t x = 0; x < W; ++x) {
            double v;
            if (sw == W && sh == H) {
                v = r0[x];
            } else {
                const double fx = double(x) * sw / W;
                const int32_t i0 = std::min(int32_t(fx), sw - 1), i1 = std::min(i0 + 1, sw - 1);
                const double ax = fx - i0;
                const double a = r0[i0] + (r0[i1] - r0[i0]) * ax;
                const double b = r1[i0] + (r1[i1] - r1[i0]) * ax;
                // Truncation keeps stretched values as whole levels, like the unstretched path.
                v = std::trunc(a + (b - a) * ay);
            }
            // Centring: level 0 becomes -128 and 255 becomes 127.
            out[size_t(y) * size_t(W) + size_t(x)] = v - 128.0;
        }
    }
    return true;
}

uint8_t ToLevel(double v)
{
    // A NaN would pass through std::clamp unchanged, so it is mapped to 0 first.
    if (std::isnan(v)) return 0;
    return uint8_t(std::clamp(v, 0.0, 255.0));  // clip, then truncate
}

}  // namespace

bool FFT2D(RasterImage& host, RasterImage* srcReal, RasterImage* srcImag, RasterImage* dstReal,
           RasterImage* dstImag, int direction, bool forceFft, bool magnitude)
{
    const bool hasRe = srcReal && srcReal->HasImage();
    const bool hasIm = srcImag && srcImag->HasImage();
    if (!hasRe && !hasIm) return host.Fail("FFT2D: no source image");
    if (direction != 1 && direction != -1) return host.Fail("FFT2D: the direction must be 1 or -1");

    const RasterImage& base = hasRe ? *srcReal : *srcImag;
    int32_t W = base.Width(), H = base.Height();
    // With forceFft, a side that is not a power of two is stretched to the next one by ReadPlane
    // (for example, 300x256 becomes 512x256), not padded.
    if (forceFft && (!IsPowerOfTwo(W) || !IsPowerOfTwo(H))) {
        W = NextPowerOfTwo(W);
        H = NextPowerOfTwo(H);
    }
    // The product is taken in 64 bits so it cannot overflow before the comparison.
    if (uint64_t(W) * uint64_t(H) > RasterImage::kMaxPixels) return host.Fail("FFT2D: the picture is too large");

    std::vector<double> re, im;
    if (hasRe && !ReadPlane(*srcReal, W, H, re, host)) return false;
    if (hasIm && !ReadPlane(*srcImag, W, H, im, host)) return false;

    const size_t n = size_t(W) * size_t(H);
    std::vector<std::complex<double>> data;
    try {
        data.resize(n);
    } catch (const std::bad_alloc&) {
        return host.Fail("FFT2D: not enough memory");
    }
    // A missing part is zero in every sample.
    for (size_t i = 0; i < n; ++i) data[i] = {hasRe ? re[i] : 0.0, hasIm ? im[i] : 0.0};
    // The planes are freed before the transform so peak memory holds only the complex data.
    re.clear();
    re.shrink_to_fit();
    im.clear();
    im.shrink_to_fit();

    const int sign = direction == 1 ? FFTW_FORWARD : FFTW_BACKWARD;
    Plan rowPlan, colPlan;
    {
        // Plans are made in place on temporary aligned buffers of the right length. Only the
        // planning holds the lock; each line later runs the plan on its own buffer.
        FftwBuffer a{static_cast<size_t>(W)}, b{static_cast<size_t>(H)};
        std::lock_guard<std::mutex> lock(PlannerMutex());
        rowPlan.plan = fftw_plan_dft_1d(W, a.p, a.p, sign, FFTW_ESTIMATE);
        colPlan.plan = fftw_plan_dft_1d(H, b.p, b.p, sign, FFTW_ESTIMATE);
    }
    if (!rowPlan.plan || !colPlan.plan) return host.Fail("FFT2D: no transform plan");

    host.SetProgressPercent(0);
    std::atomic<int64_t> done{0};
    const int64_t total = int64_t(W) + H;
    // Only the forward direction divides, by W for rows and then H for columns, so a forward
    // transform followed by an inverse one returns the original values.
    const double rowScale = direction == 1 ? 1.0 / W : 1.0;
    const double colScale = direction == 1 ? 1.0 / H : 1.0;
    const RunOptions opt{false, true, 0};

    // Each line goes through an aligned scratch buffer (fftw_execute_dft needs the plan's
    // alignment).
    bool ok = RunRows(host, 0, H, int64_t(W) * 64, [&](int32_t y) {
        // Each thread keeps its buffer across rows and makes a new one only when the line is
        // longer than the one it holds.
        thread_local std::unique_ptr<FftwBuffer> buf;
        thread_local size_t bufLen = 0;
        if (!buf || bufLen < size_t(W)) {
            buf = std::make_unique<FftwBuffer>(size_t(W));
            bufLen = size_t(W);
        }
        std::complex<double>* line = data.data() + size_t(y) * size_t(W);
        for (int32_t x = 0; x < W; ++x) {
            buf->p[x][0] = line[x].real();
            buf->p[x][1] = line[x].imag();
        }
        fftw_execute_dft(rowPlan.plan, buf->p, buf->p);
        for (int32_t x = 0; x < W; ++x) line[x] = {buf->p[x][0] * rowScale, buf->p[x][1] * rowScale};
        // Rows and columns share one counter, so with W = H = 512 finishing every row shows 50%.
        RaiseProgress(host, int32_t((done.fetch_add(1) + 1) * 100 / total));
    }, opt);
    if (ok) {
        // The column pass runs only on fully transformed rows; an abort in the row pass skips it.
        ok = RunRows(host, 0, W, int64_t(H) * 64, [&](int32_t x) {
            thread_local std::unique_ptr<FftwBuffer> buf;
            thread_local size_t bufLen = 0;
            if (!buf || bufLen < size_t(H)) {
                buf = std::make_unique<FftwBuffer>(size_t(H));
                bufLen = size_t(H);
            }
            for (int32_t y = 0; y < H; ++y) {
                const std::complex<double>& v = data[size_t(y) * size_t(W) + size_t(x)];
                buf->p[y][0] = v.real();
                buf->p[y][1] = v.imag();
            }
            fftw_execute_dft(colPlan.plan, buf->p, buf->p);
            for (int32_t y = 0; y < H; ++y)
                data[size_t(y) * size_t(W) + size_t(x)] = {buf->p[y][0] * colScale, buf->p[y][1] * colScale};
            RaiseProgress(host, int32_t((done.fetch_add(1) + 1) * 100 / total));
        }, opt);
    }
    if (!ok) return false;

    // Display gain: forward at 512 gives 32, inverse gives 1/32. Magnitude output multiplies this
    // by 4.
    double s = direction == 1 ? double(std::max(W, H)) / 16.0 : 16.0 / double(std::max(W, H));
    if (magnitude) s *= 4.0;

    // Note 7: parts within rounding noise of the largest one are exact zeros.
    double peak = 0.0;
    for (const std::complex<double>& z : data) peak = std::max({peak, std::abs(z.real()), std::abs(z.imag())});
    const double noise = peak * kRoundingNoise;
    // A part no larger than peak * 1e-12 becomes an exact 0, so the real-zero phase case and the
    // zero-magnitude case below see it.
    auto exact = [noise](double v) { return std::abs(v) <= noise ? 0.0 : v; };

    RasterImage outRe, outIm;
    for (RasterImage* o : {&outRe, &outIm}) {
        if (!o->Create(W, H, 8)) return host.Fail(o->LastErrorText());
        o->SetGrayscalePalette();
    }
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* pr = outRe.Row(y);
        uint8_t* pi = outIm.Row(y);
        for (int32_t x = 0; x < W; ++x) {
            const std::complex<double> raw = data[size_t(y) * size_t(W) + size_t(x)];
            const std::complex<double> z{exact(raw.real()), exact(raw.imag())};
            if (!magnitude) {
                pr[x] = ToLevel(128.0 + z.real() * s);
                pi[x] = ToLevel(128.0 + z.imag() * s);
            } else {
                const double mag = std::abs(z);
                // log(1) = 0, so magnitude 1 shows as 3 * s. Zero magnitude is written as 0.
                pr[x] = mag > 0 ? ToLevel(s * (3.0 + std::log(mag))) : 0;
                // When the real part is 0, the imaginary part times 1e10 pushes atan toward plus
                // or minus pi/2 with the sign of the imaginary part; 0 / 0 gives 128.
                const double q = z.real() == 0.0 ? z.imag() * 1e10 : z.imag() / z.real();
                pi[x] = ToLevel(128.0 + std::atan(q) * s);
            }
        }
    }
    // Each result goes to its destination if one is given, otherwise back into its source. When
    // neither exists, that result is dropped.
    RasterImage* targetRe = dstReal ? dstReal : srcReal;
    RasterImage* targetIm = dstImag ? dstImag : srcImag;
    if (targetRe) targetRe->MoveFrom(outRe, false);
    if (targetIm) targetIm->MoveFrom(outIm, false);
    host.SetProgressPercent(100);
    return true;
}
