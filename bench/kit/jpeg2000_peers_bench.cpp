// JPEG-2000 files of opj_compress decoded through the kit, through libopenjp2 called directly
// (what opj_decompress does before it writes its output) and through opj_decompress itself
// (to a PNM file), each on one thread in a child process of its own, so that each one's peak
// resident memory is its own. Pages: a white A4 page, an A4 text page (grey, lossless: what
// opj_compress writes by default), an A4 photo (colour, 20:1) at 300 dpi; with --a3 also an A3
// photo at 600 dpi (7016 x 9921, 20:1), which takes some minutes.
// Prints per page and decoder the fastest of three runs, the peak resident memory above the
// process's own before the decode, and the kit's time over libopenjp2's ("ratio"; goal 1.3 at
// most, with a peak at most libopenjp2's plus the bitmap).
#include "kit/raster_image.h"
#include "kit/row_ops.h"
#include "tests/encoder_tools.h"

#include <fcntl.h>
#include <openjpeg-2.5/openjpeg.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Run(const std::vector<std::string>& args, rusage* usage = nullptr)
{
    return encodertools::RunTool(args, {}, usage);
}

// A field of /proc/self/status in KiB.
long StatusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long v = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) v = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return v;
}

struct Result {
    double seconds = 0;
    double peakMiB = 0;  // above the process's resident memory before the decode
    bool ok = false;
};

// Runs `decode` in a child: its time and its peak above what the child held before.
template <typename F>
Result InChild(F decode)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A fresh high-water mark: the child's own resident pages from here on.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const long before = StatusKiB("VmRSS:");
        const auto t0 = Clock::now();
        const bool ok = decode();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        Result r{seconds, double(StatusKiB("VmHWM:") - before) / 1024.0, ok};
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r, sizeof r) != sizeof r) r = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

void Quiet(const char*, void*) {}

bool DecodeWithOpenjpeg(const std::string& path)
{
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    const bool jp2 = path.size() > 4 && path.compare(path.size() - 4, 4, ".jp2") == 0;
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_image_t* image = nullptr;
    const bool ok = stream && opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) &&
                    opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    return ok;
}

enum class Content { White, Text, Photo };

bool WritePage(Content content, int w, int h, bool colour, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P%d\n%d %d\n255\n", colour ? 6 : 5, w, h);
    const int n = colour ? 3 : 1;
    std::vector<uint8_t> row(size_t(w) * size_t(n));
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            for (int c = 0; c < n; ++c) {
                uint8_t v = 255;
                if (content == Content::Text) {
                    const int line = y % 40, word = (x / 9) % 11;
                    const bool ink = line >= 8 && line < 30 && word < 9 && x % 9 < 2 + (x / 99 + y / 40) % 3 &&
                                     (line < 26 || (x / 9) % 3 == 0);
                    v = ink ? uint8_t(20 + c * 10) : 255;
                } else if (content == Content::Photo) {
                    const int smooth = (x * (2 + c) / 7 + y * (3 - c) / 9 + (x / 50 + y / 70) * 17 * (c + 1)) & 255;
                    v = uint8_t(smooth ^ int(seed >> 29));
                }
                row[size_t(x) * size_t(n) + size_t(c)] = v;
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool a3 = argc > 1 && std::strcmp(argv[1], "--a3") == 0;
    char folderPattern[] = "/tmp/jpeg2000_peers_XXXXXX";
    if (!mkdtemp(folderPattern)) return 1;
    const std::string folder = folderPattern;
    struct Page {
        const char* name;
        Content content;
        int w, h;
        bool colour;
        std::vector<std::string> options;
    };
    std::vector<Page> pages = {
        {"white A4, grey, lossless", Content::White, 2480, 3508, false, {}},
        {"text A4, grey, lossless", Content::Text, 2480, 3508, false, {}},
        {"photo A4, colour, 20:1", Content::Photo, 2480, 3508, true, {"-r", "20"}},
    };
    if (a3) pages.push_back({"photo A3 600 dpi, colour, 20:1", Content::Photo, 7016, 9921, true, {"-r", "20"}});
    std::printf("%-32s %10s | %9s %9s | %9s %9s | %9s %9s | %6s\n", "page", "file", "kit s", "kit MiB", "opj s",
                "opj MiB", "cli s", "cli MiB", "ratio");
    for (const Page& p : pages) {
        const std::string source = folder + (p.colour ? "/page.ppm" : "/page.pgm");
        const std::string file = folder + "/page.jp2";
        const std::string out = folder + (p.colour ? "/out.ppm" : "/out.pgm");
        std::vector<std::string> args = {"opj_compress", "-i", source, "-o", file};
        args.insert(args.end(), p.options.begin(), p.options.end());
        if (!WritePage(p.content, p.w, p.h, p.colour, source) || !Run(args)) {
            std::printf("%-32s cannot be written (is opj_compress installed?)\n", p.name);
            continue;
        }
        std::remove(source.c_str());
        FILE* f = std::fopen(file.c_str(), "rb");
        long size = 0;
        if (f) {
            std::fseek(f, 0, SEEK_END);
            size = std::ftell(f);
            std::fclose(f);
        }
        Result kit, opj, cli;
        kit.seconds = opj.seconds = cli.seconds = 1e30;
        for (int run = 0; run < 3; ++run) {
            const Result k = InChild([&] {
                const kitops::ScopedThreadCap one(1);
                RasterImage img;
                return img.LoadFromFile(file.c_str(), kFormatJp2);
            });
            const Result o = InChild([&] { return DecodeWithOpenjpeg(file); });
            rusage ru{};
            const auto t0 = Clock::now();
            const bool cliOk = Run({"opj_decompress", "-i", file, "-o", out}, &ru);
            const double cliSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            kit.ok = k.ok;
            opj.ok = o.ok;
            cli.ok = cliOk;
            kit.seconds = std::min(kit.seconds, k.seconds);
            opj.seconds = std::min(opj.seconds, o.seconds);
            cli.seconds = std::min(cli.seconds, cliSeconds);
            kit.peakMiB = std::max(kit.peakMiB, k.peakMiB);
            opj.peakMiB = std::max(opj.peakMiB, o.peakMiB);
            cli.peakMiB = std::max(cli.peakMiB, double(ru.ru_maxrss) / 1024.0);
            std::remove(out.c_str());
        }
        std::printf("%-32s %10ld | %9.3f %9.1f | %9.3f %9.1f | %9.3f %9.1f | %6.2f%s\n", p.name, size, kit.seconds,
                    kit.peakMiB, opj.seconds, opj.peakMiB, cli.seconds, cli.peakMiB,
                    opj.seconds > 0 ? kit.seconds / opj.seconds : 0.0,
                    kit.ok && opj.ok && cli.ok ? "" : "  (a decoder failed)");
        std::remove(file.c_str());
    }
    std::printf("bitmap of a page: grey A4 8.3 MiB, colour A4 24.9 MiB, colour A3 at 600 dpi 199.2 MiB\n");
    rmdir(folder.c_str());
    return 0;
}
