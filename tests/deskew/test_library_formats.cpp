// Formats read or written through further Debian libraries: DICOM (GDCM), the first frame of an
// AVI file (libavformat), HD Photo (jxrlib). The DICOM and AVI inputs are made here with the same
// libraries' writers.
#include "deskew/isolated_decode.h"
#include "deskew/kit_bridge.h"
#include "deskew/own_formats.h"
#include "deskew/picture_io.h"
#include "kit/raster_image.h"
#include "kit/raster_types.h"

#include "host_support.h"

#include <gtest/gtest.h>

#include <gdcmImage.h>
#include <gdcmImageWriter.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/statvfs.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using dorvane::Picture;

std::vector<uint8_t> MakeDicom(int w, int h, bool monochrome1, const std::vector<uint16_t>& samples)
{
    gdcm::ImageWriter writer;
    gdcm::Image& im = writer.GetImage();
    im.SetNumberOfDimensions(2);
    im.SetDimension(0, unsigned(w));
    im.SetDimension(1, unsigned(h));
    im.SetPixelFormat(gdcm::PixelFormat::UINT16);
    im.SetPhotometricInterpretation(monochrome1 ? gdcm::PhotometricInterpretation::MONOCHROME1
                                                : gdcm::PhotometricInterpretation::MONOCHROME2);
    gdcm::DataElement pixels(gdcm::Tag(0x7fe0, 0x0010));
    pixels.SetByteValue(reinterpret_cast<const char*>(samples.data()), uint32_t(samples.size() * 2));
    im.SetDataElement(pixels);
    std::ostringstream out;
    writer.SetStream(out);
    if (!writer.Write()) return {};
    const std::string s = out.str();
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Dicom, SixteenBitGreyIsStretchedAndMonochrome1Inverted)
{
    const int w = 5, h = 3;
    std::vector<uint16_t> s(w * h);
    for (int i = 0; i < w * h; ++i) s[size_t(i)] = uint16_t(1000 + 100 * i);
    for (bool m1 : {false, true}) {
        const std::vector<uint8_t> dcm = MakeDicom(w, h, m1, s);
        ASSERT_FALSE(dcm.empty());
        ASSERT_TRUE(dorvane::IsDicom(dcm.data(), dcm.size()));
        const Picture p = dorvane::DecodeByContent(dcm.data(), dcm.size());
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, h);
        EXPECT_TRUE(p.wasGrey);
        EXPECT_EQ(p.Row(0)[0], m1 ? 255 : 0);
        EXPECT_EQ(p.Row(h - 1)[3 * (w - 1)], m1 ? 0 : 255);
        EXPECT_EQ(p.Row(1)[3 * 2], m1 ? 255 - 128 : 128);  // sample 7 of 0..14
    }
    const std::vector<uint8_t> junk(300, 7);
    EXPECT_THROW(dorvane::DecodeDicom(junk.data(), junk.size()), dorvane::PictureError);
}

// A two-frame AVI of raw BGR frames; the first frame is a gradient, the second black.
bool MakeAvi(const std::string& path, int w, int h)
{
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = w;
    c->height = h;
    c->pix_fmt = AV_PIX_FMT_BGR24;
    c->time_base = AVRational{1, 25};
    bool ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
    st->time_base = c->time_base;
    ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    AVFrame* f = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    f->format = AV_PIX_FMT_BGR24;
    f->width = w;
    f->height = h;
    ok = ok && av_frame_get_buffer(f, 0) >= 0;
    for (int n = 0; ok && n < 2; ++n) {
        ok = av_frame_make_writable(f) >= 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* q = f->data[0] + y * f->linesize[0] + 3 * x;
                q[0] = n ? 0 : uint8_t(x * 10);
                q[1] = n ? 0 : uint8_t(y * 20);
                q[2] = n ? 0 : 200;
            }
        f->pts = n;
        ok = ok && avcodec_send_frame(c, f) >= 0;
        while (ok && avcodec_receive_packet(c, pkt) == 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            ok = av_interleaved_write_frame(oc, pkt) >= 0;
        }
    }
    if (ok) ok = av_write_trailer(oc) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&c);
    avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

TEST(Avi, FirstFrameIsRead)
{
    hosttest::TempDir dir;
    const std::string path = dir / "clip.avi";
    ASSERT_TRUE(MakeAvi(path, 24, 10));
    const Picture p = dorvane::LoadPicture(path.c_str());
    ASSERT_EQ(p.width, 24);
    ASSERT_EQ(p.height, 10);
    EXPECT_EQ(p.Row(3)[3 * 5 + 0], 50);
    EXPECT_EQ(p.Row(3)[3 * 5 + 1], 60);
    EXPECT_EQ(p.Row(3)[3 * 5 + 2], 200);
    const std::vector<uint8_t> junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 1, 2, 3};
    EXPECT_THROW(dorvane::DecodeAviFirstFrame(junk.data(), junk.size()), dorvane::PictureError);
}

TEST(HdPhoto, LosslessRoundTrip)
{
    Picture c = dorvane::MakeRgb24(37, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            uint8_t* q = c.Row(y) + 3 * x;
            q[0] = uint8_t(x * 6);
            q[1] = uint8_t(y * 11);
            q[2] = uint8_t((x ^ y) * 7);
        }
    c.xDpi = c.yDpi = 200;
    const std::vector<uint8_t> hdp = dorvane::EncodeByWriter(*dorvane::FindWriter("wdp"), c);
    ASSERT_TRUE(dorvane::IsHdPhoto(hdp.data(), hdp.size()));
    const Picture back = dorvane::DecodeByReader(*dorvane::FindReader("hdp"), hdp.data(), hdp.size());
    ASSERT_EQ(back.width, 37);
    ASSERT_EQ(back.height, 21);
    EXPECT_EQ(back.xDpi, 200);
    int maxDiff = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 3 * 37; ++x) maxDiff = std::max(maxDiff, std::abs(int(back.Row(y)[x]) - int(c.Row(y)[x])));
    EXPECT_LE(maxDiff, 1);

    Picture bl = dorvane::MakeBilevel(40, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 40; ++x) bl.SetBit(x, y, (x + y) % 3 != 0);
    const std::vector<uint8_t> g = dorvane::EncodeHdPhoto(bl);
    const Picture gb = dorvane::DecodeByContent(g.data(), g.size());
    EXPECT_TRUE(gb.wasGrey);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(gb.Row(y)[3 * x] >= 128, bl.BitAt(x, y)) << x << "," << y;
}

// Damaged files on which GDCM stops the process and jxrlib reads out of bounds: decoded in the
// helper process, they fail like any undecodable file and the caller lives on.
TEST(IsolatedDecoding, DamagedFilesFailWithoutTakingTheHostDown)
{
    for (const char* name : {"damaged.dcm", "damaged.wdp"}) {
        const std::string path = std::string(SUITE_TEST_DATA) + "/deskew/bad/" + name;
        EXPECT_THROW(dorvane::LoadPicture(path.c_str()), dorvane::PictureError) << name;
        hosttest::TempDir dir;
        const hosttest::HostResult r = hosttest::RunHost({path, dir / "out.png", "10", "1", "1"});
        EXPECT_EQ(r.exitCode, 1) << name << ": " << r.output;
        EXPECT_EQ(r.output, "-1\n") << name;
    }
}

// The helper and the fetch's proxy: a host that runs the copied library from a folder of its own.
struct HostRun {
    std::string output;
    bool ran = false;
};

HostRun RunWithEnvironment(const std::string& host, const std::string& environment, const std::vector<std::string>& args,
                           const std::string& folder = "")
{
    std::string cmd = (folder.empty() ? "" : "cd " + hosttest::Quote(folder) + " && ") + "env -i " + environment + " " +
                      hosttest::Quote(host);
    for (const std::string& a : args) cmd += " " + hosttest::Quote(a);
    cmd += " 2>/dev/null";
    HostRun r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        r.ran = pclose(p) != -1;
    }
    return r;
}

// A shell script standing in for a helper: it notes that it ran (and with which environment)
// in a file and fails.
void WriteFakeHelper(const std::string& path, const std::string& note)
{
    {
        std::ofstream script(path);
        script << "#!/bin/sh\nenv > " << hosttest::Quote(note) << "\nexit 3\n";
    }
    ::chmod(path.c_str(), 0755);
}

// The library starts the helper that lies beside its own file, found when it was opened: not one
// that the host's working folder or environment names. A host opens "lib/libdorvane.so" from one
// folder, moves to another that holds a lib/dorvane-decode of its own, and names a third helper in
// DORVANE_DECODE_HELPER; the HD Photo page is decoded by the helper beside the library all the same.
// With no helper beside the library, or a failing one, the load fails (-1) and nothing else runs.
TEST(IsolatedDecoding, HelperBesideTheLibraryWhateverTheFolderOrEnvironment)
{
    hosttest::TempDir dir;
    const std::string page = dir / "page.hdp";
    Picture pic = dorvane::MakeRgb24(64, 48);
    dorvane::FillPicture(pic, 255, 255, 255);
    hosttest::WriteBytes(page, dorvane::EncodeHdPhoto(pic));
    for (const char* folder : {"home", "home/lib", "elsewhere", "elsewhere/lib"})
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    hosttest::WriteBytes(dir / "home/lib/libdorvane.so", hosttest::FileBytes(DORVANE_LIBRARY));
    const std::string beside = dir / "home/lib/dorvane-decode";
    const std::string wrongNote = dir / "wrong-helper-ran.txt";
    WriteFakeHelper(dir / "elsewhere/lib/dorvane-decode", wrongNote);
    WriteFakeHelper(dir / "named-helper", wrongNote);
    // The plain C host keeps the library loaded to its end, where the leak check of the sanitizer
    // builds cannot run here (as for load_probe).
    const std::string environment = "DORVANE_DECODE_HELPER=" + hosttest::Quote(dir / "named-helper") +
                                    " DORVANE_TEST_SECRET=1 http_proxy=http://127.0.0.1:9 ASAN_OPTIONS=detect_leaks=0";
    const auto run = [&]() {
        ::unlink((dir / "out.png").c_str());
        const HostRun r = RunWithEnvironment(DORVANE_MOVING_HOST, environment,
                                             {"lib/libdorvane.so", dir / "elsewhere", page, dir / "out.png"}, dir / "home");
        EXPECT_TRUE(r.ran);
        return r.output;
    };

    // No helper beside the library.
    EXPECT_EQ(run(), "-1\n");
    EXPECT_FALSE(hosttest::Exists(dir / "out.png"));

    // The real helper beside it.
    hosttest::WriteBytes(beside, hosttest::FileBytes(DORVANE_HELPER));
    ::chmod(beside.c_str(), 0755);
    EXPECT_EQ(run(), "1\n");
    EXPECT_TRUE(hosttest::Exists(dir / "out.png"));
    EXPECT_FALSE(hosttest::Exists(wrongNote)) << "a helper the folder or the environment chose ran";

    // A failing helper beside it: it is the one that runs, with only the variables it needs.
    const std::string seen = dir / "environment.txt";
    WriteFakeHelper(beside, seen);
    EXPECT_EQ(run(), "-1\n");
    EXPECT_FALSE(hosttest::Exists(wrongNote));
    ASSERT_TRUE(hosttest::Exists(seen));
    const std::vector<uint8_t> bytes = hosttest::FileBytes(seen);
    const std::string env(bytes.begin(), bytes.end());
    EXPECT_NE(env.find("http_proxy=http://127.0.0.1:9"), std::string::npos) << env;
    EXPECT_EQ(env.find("DORVANE_TEST_SECRET"), std::string::npos) << env;
    EXPECT_EQ(env.find("DORVANE_DECODE_HELPER"), std::string::npos) << env;
    ::unlink(seen.c_str());

    // A set-gid copy of the host hands the helper no variable at all.
    struct statvfs fs {};
    if (::geteuid() != 0 || ::statvfs(dir.Path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID))
        GTEST_SKIP() << "needs root and a folder that honours set-id bits";
    const std::string setId = dir / "moving-host";
    hosttest::WriteBytes(setId, hosttest::FileBytes(DORVANE_MOVING_HOST));
    ASSERT_EQ(::chown(setId.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(setId.c_str(), 02755), 0);
    const HostRun secure = RunWithEnvironment(setId, environment, {"lib/libdorvane.so", dir / "elsewhere", page, dir / "out.png"},
                                              dir / "home");
    ASSERT_TRUE(secure.ran);
    EXPECT_EQ(secure.output, "-1\n");
    ASSERT_TRUE(hosttest::Exists(seen));
    const std::vector<uint8_t> secureBytes = hosttest::FileBytes(seen);
    const std::string secureEnv(secureBytes.begin(), secureBytes.end());
    EXPECT_EQ(secureEnv.find("http_proxy"), std::string::npos) << secureEnv;
    EXPECT_FALSE(hosttest::Exists(wrongNote));
}

TEST(WebAddresses, ProxyFromTheEnvironmentOnlyOutsideSetIdHosts)
{
    struct statvfs fs {};
    hosttest::TempDir dir;
    if (::geteuid() != 0 || ::statvfs(dir.Path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID))
        GTEST_SKIP() << "needs root and a folder that honours set-id bits";
    Picture pic = dorvane::MakeRgb24(64, 48);
    dorvane::FillPicture(pic, 255, 255, 255);
    hosttest::LocalHttpServer server({{"/page.ppm", dorvane::EncodePnm(pic, dorvane::PnmKind::Pixmap)}});
    hosttest::LocalHttpServer proxy({});  // answers 404 to every request
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.ppm";
    const std::string environment = "http_proxy=http://127.0.0.1:" + std::to_string(proxy.Port());
    const std::vector<std::string> args = {url, dir / "out.png", "10", "1", "1", "--lib", DORVANE_LIBRARY};

    EXPECT_EQ(RunWithEnvironment(DORVANE_HOST, environment, args).output, "-1\n");  // through the proxy
    const std::string setId = dir / "dorvane-host";
    hosttest::WriteBytes(setId, hosttest::FileBytes(DORVANE_HOST));
    ASSERT_EQ(::chown(setId.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(setId.c_str(), 02755), 0);
    EXPECT_EQ(RunWithEnvironment(setId, environment, args).output, "1\n");  // straight to the server
}

// Every reader that runs in the helper process gives the picture the reader gives in the calling
// process, bit for bit: format, size, rows, resolution and grey flag. The same files read by the
// library itself (through dorvane-host, kept level) come out with the same pixels.
void ExpectSamePicture(const Picture& a, const Picture& b)
{
    ASSERT_EQ(a.format, b.format);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.stride, b.stride);
    EXPECT_EQ(a.xDpi, b.xDpi);
    EXPECT_EQ(a.yDpi, b.yDpi);
    EXPECT_EQ(a.wasGrey, b.wasGrey);
    EXPECT_TRUE(a.bits == b.bits);
}

TEST(HelperProcess, EveryMovedReaderGivesTheSamePicture)
{
    hosttest::TempDir dir;
    const std::string data = SUITE_TEST_DATA;
    std::vector<uint16_t> samples(20 * 12);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(i * 211);
    ASSERT_TRUE(MakeAvi(dir / "clip.avi", 24, 10));
    Picture grey = dorvane::MakeRgb24(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30 * 3; ++x) grey.Row(y)[x] = uint8_t(x * 2 + y * 5);

    struct Row {
        const char* name;
        const char* ext;        // the file's extension for the library's own read
        std::vector<uint8_t> bytes;
        bool kit;               // read by the kit's codec of formatId, else by format
        uint32_t formatId;
        dorvane::IsolatedFormat format;
    };
    const Row rows[] = {
        {"DICOM", "dcm", MakeDicom(20, 12, false, samples), false, 0, dorvane::IsolatedFormat::Dicom},
        {"AVI", "avi", hosttest::FileBytes(dir / "clip.avi"), false, 0, dorvane::IsolatedFormat::Avi},
        {"HD Photo", "hdp", dorvane::EncodeHdPhotoInProcess(grey), false, 0, dorvane::IsolatedFormat::HdPhoto},
        {"EMF", "emf", hosttest::FileBytes(data + "/codecs/emf_shapes.emf"), false, 0, dorvane::IsolatedFormat::Emf},
        {"WMF", "wmf", hosttest::FileBytes(data + "/codecs/wmf_shapes.wmf"), true, kFormatWmf, {}},
        {"camera raw", "dng", hosttest::FileBytes(data + "/deskew/camera.dng"), true, kFormatRaw, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty());
        const Picture here = row.kit ? dorvane::KitDecode(row.bytes.data(), row.bytes.size(), row.formatId)
                                     : dorvane::DecodeInProcess(row.format, row.bytes.data(), row.bytes.size());
        const Picture there = row.kit ? dorvane::DecodeKitIsolated(row.formatId, row.bytes.data(), row.bytes.size())
                                      : dorvane::DecodeIsolated(row.format, row.bytes.data(), row.bytes.size());
        ExpectSamePicture(here, there);
        const std::string source = dir / (std::string("page.") + row.ext);
        const std::string out = dir / "out.pxm";
        hosttest::WriteBytes(source, row.bytes);
        const hosttest::HostResult r = hosttest::RunHost({source, out, "0", "0", "0"});
        ASSERT_EQ(r.output, "1\n");
        const std::vector<uint8_t> written = hosttest::FileBytes(out);
        const Picture back = dorvane::ToRgb24(dorvane::DecodePnm(written.data(), written.size()));
        const Picture expected = dorvane::ToRgb24(here);
        ASSERT_EQ(back.width, expected.width);
        ASSERT_EQ(back.height, expected.height);
        for (int y = 0; y < back.height; ++y)
            ASSERT_EQ(std::memcmp(back.Row(y), expected.Row(y), size_t(back.width) * 3), 0) << "row " << y;
    }
}

}  // namespace
