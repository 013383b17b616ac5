// The destination is written whole or not at all: a disk that fills up part-way (the safe
// writer's fault) leaves the destination, or the source when it is the destination, byte for
// byte as it was, says so, and leaves no temporary file; the same on a real full disk (a small
// tmpfs) through the export, when the tests run as root.
#include "deskew/deskew_steps.h"
#include "deskew/own_formats.h"
#include "deskew/picture_io.h"
#include "kit/safe_file.h"
#include "tests/kit/small_tmpfs.h"

#include "host_support.h"
#include "page_drawing.h"

#include <gtest/gtest.h>

namespace {

using dorvane::Picture;
using hosttest::FileBytes;
using hosttest::ListDir;
using hosttest::TempDir;
using hosttest::WriteBytes;

struct WriteFault {
    explicit WriteFault(int64_t bytes) { SetSafeFileWriteFault(bytes); }
    ~WriteFault() { SetSafeFileWriteFault(-1); }
};

Picture TiltedPage()
{
    return pagetest::TiltBilevel(pagetest::DrawLevelPage(620, 877, {.table = true, .scale = 0.25}, 9), 2.4);
}

TEST(SafeWrites, DiskFullPartWayKeepsTheDestination)
{
    const std::vector<uint8_t> page = dorvane::EncodePnm(TiltedPage(), dorvane::PnmKind::Bitmap);
    struct Row {
        const char* what;
        const char* destination;  // "page.pbm" is the source itself
        int64_t fault;
    } rows[] = {
        {"source = destination, full at the first byte", "page.pbm", 0},
        {"source = destination, full part-way", "page.pbm", 20000},
        {"an older destination, full part-way", "old.tif", 300},
        {"an older destination, one byte short", "old.pbm", -2},
    };
    for (const Row& r : rows) {
        TempDir dir;
        WriteBytes(dir / "page.pbm", page);
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        if (std::string(r.destination) != "page.pbm") WriteBytes(dir / r.destination, old);
        const std::set<std::string> before = ListDir(dir.Path());
        const std::vector<uint8_t> kept = FileBytes(dir / r.destination);

        // The steps of AutoDeskewImage, with the disk filling up under the save.
        Picture pic = dorvane::LoadPicture((dir / "page.pbm").c_str());
        dorvane::DeskewPicture(pic, 10, true, true);
        int64_t fault = r.fault;
        if (fault == -2) fault = int64_t(dorvane::EncodeByWriter(*dorvane::FindWriter("pbm"), pic).size()) - 1;
        std::string error;
        {
            WriteFault full(fault);
            try {
                dorvane::SavePicture(pic, (dir / r.destination).c_str());
            } catch (const dorvane::PictureError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, "Cannot write " + (dir / r.destination) + ": No space left on device") << r.what;
        EXPECT_EQ(FileBytes(dir / r.destination), kept) << r.what;
        EXPECT_EQ(FileBytes(dir / "page.pbm"), page) << r.what << ": the source is whole";
        EXPECT_EQ(ListDir(dir.Path()), before) << r.what << ": no temporary file left";
    }
}

TEST(SafeWrites, RealFullDiskThroughTheExport)
{
    SmallTmpfs disk(1 << 20);
    if (!disk.Ok()) GTEST_SKIP() << disk.Why();
    const std::vector<uint8_t> page = dorvane::EncodePnm(TiltedPage(), dorvane::PnmKind::Bitmap);
    WriteBytes(disk / "page.pbm", page);
    WriteBytes(disk / "old.pbm", {'o', 'l', 'd'});
    ASSERT_TRUE(disk.LeaveFree(16 * 1024));  // the straightened page needs some 68 KB
    for (const char* destination : {"page.pbm", "old.pbm"}) {
        const std::vector<uint8_t> kept = FileBytes(disk / destination);
        const hosttest::HostResult r = hosttest::RunHost({disk / "page.pbm", disk / destination, "10", "1", "1"});
        EXPECT_EQ(r.exitCode, 1) << destination << ": " << r.output;
        EXPECT_EQ(r.output, "-1\n") << destination;
        EXPECT_EQ(FileBytes(disk / destination), kept) << destination;
        EXPECT_EQ(FileBytes(disk / "page.pbm"), page) << destination;
        EXPECT_EQ(ListDir(disk.Path()), (std::set<std::string>{"filler.bin", "old.pbm", "page.pbm"})) << destination;
    }
}

}  // namespace
