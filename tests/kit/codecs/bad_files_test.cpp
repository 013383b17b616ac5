// Every file of tests/data/bad must fail to decode, with a text and without pixels, whether
// the format id comes from its extension or from the data (id 0), once for one frame and once
// with every frame kept.
#include "codec_test_util.h"

#include <gtest/gtest.h>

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

}  // namespace
