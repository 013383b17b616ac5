// Every file of tests/data/bad must fail to decode, with a text and without pixels, whether
// the format id comes from its extension or from the data (id 0), once for one frame and once
// with every frame kept.
#include "codec_test_util.h"
#include "kit/regular_file.h"
#include "tests/kit/unblocked_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

using namespace codectest;

namespace {

TEST(BadFiles, FailCleanlyWithAText)
{
    const std::filesystem::path dir = DataPath("bad");
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext == ".py") continue;
        const uint32_t id = FormatIdFromExtension(ext.c_str());
        if (id == 0 || !FindCodec(id)) continue;  // files of codecs this build does not have
        for (uint32_t asked : {id, 0u})
            for (bool all : {false, true}) {
                RasterImage img;
                img.SetLoadAllFrames(all);
                const bool ok = img.LoadFromFile(entry.path().c_str(), asked);
                EXPECT_FALSE(ok) << name << " decoded with id " << asked;
                EXPECT_FALSE(img.HasImage()) << name;
                EXPECT_NE(img.LastErrorText()[0], 0) << name;
                EXPECT_EQ(img.FrameArraySize(), 0u) << name;
            }
        ++checked;
    }
    EXPECT_GE(checked, 40u);
}

// A name that is no regular file (a FIFO called like a picture, a folder, a link to an endless
// device) is refused with a text, and a FIFO without a writer is never waited on: each load
// runs in a child, so a load that blocks fails the test instead of hanging it.
TEST(BadFiles, NamesThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kit-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "waiting.png").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.png");
    std::filesystem::create_symlink("/dev/zero", dir / "endless.png");
    WriteFile((dir / "page.bmp").string(), {'B', 'M'});  // a regular file: opened, then refused by its codec
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"waiting.png", "not a regular file"},
        {"folder.png", "it is a folder"},
        {"endless.png", "not a regular file"},
        {"page.bmp", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        const int result = RunUnblocked([&] {
            RasterImage img;
            if (img.LoadFromFile(path.c_str(), kFormatPng)) return 1;
            const bool named = c.reason ? std::strstr(img.LastErrorText(), c.reason) != nullptr
                                        : std::strstr(img.LastErrorText(), "Cannot open") == nullptr;
            return named && !img.HasImage() ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << "-" << SIGALRM << ": the load waited on the name";
    }
    // A regular file's descriptor reads as usual: the open's no-wait flag is gone.
    const int fd = OpenRegularFile((dir / "page.bmp").c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    RegularFileError why = RegularFileError::None;
    EXPECT_EQ(OpenRegularFile((dir / "missing.png").c_str(), &why), -1);
    EXPECT_EQ(why, RegularFileError::Open);
    std::filesystem::remove_all(dir);
}

}  // namespace
