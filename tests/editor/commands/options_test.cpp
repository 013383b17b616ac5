// The Options command: the dialog of the active document's image and of the application
// without a document, how option words show and come back, the edits' ranges, Cancel, and
// the EXIF listing.
#include "doc_commands_fixture.h"

#include "editor/dialogs/dlg_options.h"
#include "editor/worker/image_dispatch.h"

#include <atomic>
#include <cstring>

namespace {

// One row of the parameterised test: a format's option word set in the image, the controls that
// must show checked, the buttons clicked, and the word read back after OK.
struct WordCase {
    const char* name;
    uint32_t format;             // the word's format id
    uint32_t word;               // in the image before the dialog
    std::vector<int> shown;      // radios (and the check box) shown checked
    std::vector<int> clicks;     // buttons clicked before OK
    uint32_t after;              // the word after OK
};

// Some words are not kept as given. TIFF 3 shows 1006 and returns 4; TIFF 6 shows the default and
// returns 0; JPEG 0x3000 returns 0x2000; JPEG 0x05|0x08 = 0x0D loses its unshown bits and returns
// 0x08. PNG 0 comes back as 8, or as 5 after clicks on 1014 and 1028.
const WordCase kWordCases[] = {
    {"TiffThreeShowsFaxAndBecomesFour", kFormatTif, 3, {1006}, {}, 4},
    {"TiffSixShowsDefaultAndBecomesZero", kFormatTif, 6, {1003}, {}, 0},
    {"TiffPackbitsStays", kFormatTif, 32773, {1007}, {}, 32773},
    {"GifRle", kFormatGif, 2, {1012}, {}, 2},
    {"PngZeroShowsDefaultsAndBecomesEight", kFormatPng, 0, {1013, 1026}, {}, 8},
    {"PngInterlacedBestSpeedIsFive", kFormatPng, 0, {1013, 1026}, {1014, 1028}, 5},
    {"PngLevelNineShowsDefault", kFormatPng, 9, {1014, 1026}, {}, 9},
    {"JpegBothSubsamplingBitsShow444", kFormatJpg, 0x3000, {1015, 1019}, {}, 0x2000},
    {"JpegProgressiveOptimized422", kFormatJpg, 0, {1015, 1017}, {1016, 1032, 1018}, 0x1018},
    {"JpegUnshownBitsAreDropped", kFormatJpg, 0x05 | 0x08, {1015, 1032, 1017}, {}, 0x08},
    {"RawAhd", kFormatRaw, 3, {1023}, {}, 3},
};

// Combines the document fixture with gtest parameters, so each row starts its own application and
// document.
class OptionsWords : public DocCommands, public ::testing::WithParamInterface<WordCase> {};

}  // namespace

TEST_P(OptionsWords, ShowAndCollect)
{
    const WordCase& c = GetParam();
    Start();
    // A 24-bit ramp document supplies the image; the format id passed selects which of its words
    // is written and read.
    CPictrelDoc* doc = NewDoc(Ramp(4, 3, 24));
    ASSERT_TRUE(doc);
    doc->m_pImage->SetFormatOptions(c.word, c.format);
    AnswerOk([&c](QDialog& d) {
        for (int id : c.shown) EXPECT_TRUE(Checked(d, id)) << id;
        for (int id : c.clicks) Click(d, id);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
    // The word is read back under the same format id it was written under.
    EXPECT_EQ(doc->m_pImage->FormatOptions(c.format), c.after);
    // An empty queue shows the queued answer was taken, so the dialog did open.
    EXPECT_TRUE(m_runner.dialogs.empty());
}

// Each instance is named after its row's name field, so a failing row is identified in the output.
INSTANTIATE_TEST_SUITE_P(Rows, OptionsWords, ::testing::ValuesIn(kWordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a document, only the application's JPEG quality, JPEG options and RAW options are kept.
// Resolution and TIFF edits are shown but discarded.
TEST_F(DocCommands, OptionsWithoutDocumentKeepsOnlyQualityJpegAndRaw)
{
    Start();
    m_app->m_fJpegQuality = 75.5f;
    m_app->m_dwJpegOptions = 0x10;
    m_app->m_dwRawOptions = 2;
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Options"));
        // 75.5 is shown with its fraction, and both resolution fields show 96.
        EXPECT_EQ(Text(d, 1000), QStringLiteral("75.5"));
        EXPECT_EQ(Text(d, 1001), QStringLiteral("96"));
        EXPECT_EQ(Text(d, 1002), QStringLiteral("96"));
        for (int id : {1003, 1010, 1013, 1026, 1016, 1017, 1022}) EXPECT_TRUE(Checked(d, id)) << id;
        EXPECT_FALSE(FindControl(&d, 3)->isEnabled()) << "no EXIF record without a document";
        SetText(d, 1000, QStringLiteral("80"));
        SetText(d, 1001, QStringLiteral("300"));
        Click(d, 1009);  // LZW: shown, then discarded
        // Together, the clicks on 1015 and 1020 bring the JPEG options from 0x10 to 0 and the RAW
        // options from 2 to 0.
        Click(d, 1015);
        Click(d, 1020);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
    // The typed "80" is stored as 80.0f.
    EXPECT_EQ(m_app->m_fJpegQuality, 80.0f);
    EXPECT_EQ(m_app->m_dwJpegOptions, 0u);
    EXPECT_EQ(m_app->m_dwRawOptions, 0u);
}

// With a document, OK stores the quality and resolutions into the image, and the quality and
// JPEG/RAW options into the application. The document is not marked modified.
TEST_F(DocCommands, OptionsStoresIntoTheImageAndTheApplication)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 3, 24));
    ASSERT_TRUE(doc);
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(Text(d, 1000), QStringLiteral("90")) << "the refresh pushed the remembered quality";
        SetText(d, 1000, QStringLiteral("87.5"));
        SetText(d, 1001, QStringLiteral("300"));
        // Typing 0 into the second resolution is accepted; the check below shows it stored as 96.
        SetText(d, 1002, QStringLiteral("0"));
        // The clicks on 1016 and 1021 give JPEG options 0x10 and RAW options 1 in the application.
        Click(d, 1016);
        Click(d, 1021);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
    EXPECT_EQ(doc->m_pImage->SaveQuality(), 87.5f);
    EXPECT_EQ(doc->m_pImage->ResolutionX(), 300);
    EXPECT_EQ(doc->m_pImage->ResolutionY(), 96) << "0 is stored as the kit's default";
    EXPECT_EQ(m_app->m_fJpegQuality, 87.5f);
    EXPECT_EQ(m_app->m_dwJpegOptions, 0x10u);
    EXPECT_EQ(m_app->m_dwRawOptions, 1u);
    // Storing options is not treated as an edit of the picture: there is no modified flag and no
    // undo step.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_nUndoLevel, 0);

    // The quality comes back as typed.
    AnswerCancel([](QDialog& d) { EXPECT_EQ(Text(d, 1000), QStringLiteral("87.5")); });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
}

// A click on 1004 first gives OK something to store. The TIFF word still reading 5 afterwards
// shows that each refused value kept the dialog from storing anything.
TEST_F(DocCommands, OptionsRefusesValuesOutsideTheRangesAndCancelChangesNothing)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 3, 24));
    ASSERT_TRUE(doc);
    doc->m_pImage->SetFormatOptions(5, kFormatTif);
    struct Bad {
        int id;
        const char* text;
        const char* message;
    };
    // 100.5 is above the 0..100 quality range, 10001 is above 0..10000, and -1 is below zero for
    // 1002. "x", nan, inf, -inf and 1e39 (beyond float's largest finite value, about 3.4e38) are
    // all rejected as not a number.
    const Bad bad[] = {{1000, "100.5", "Please enter a number between 0 and 100."},
                       {1001, "10001", "Please enter an integer between 0 and 10000."},
                       {1002, "-1", "Please enter a positive integer."},
                       {1000, "x", "Please enter a number."},
                       // NaN would pass the 0..100 check and reach an int conversion when the
                       // profile is written.
                       {1000, "nan", "Please enter a number."},
                       {1000, "inf", "Please enter a number."},
                       {1000, "-inf", "Please enter a number."},
                       {1000, "1e39", "Please enter a number."}};
    for (const Bad& b : bad) {
        m_runner.messages.clear();
        AnswerOk([&b](QDialog& d) {
            Click(d, 1004);
            SetText(d, b.id, QString::fromLatin1(b.text));
        });
        ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
        // Each bad value yields exactly one message: the one in its row.
        EXPECT_EQ(m_runner.messages, QStringList{QString::fromLatin1(b.message)}) << b.text;
        EXPECT_EQ(doc->m_pImage->FormatOptions(kFormatTif), 5u) << "the dialog stayed open: nothing stored";
    }
    // Cancel after the same click must leave the TIFF word at 5 and the application's quality at
    // 90, the remembered quality a fresh document's dialog shows.
    AnswerCancel([](QDialog& d) { Click(d, 1004); });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
    EXPECT_EQ(doc->m_pImage->FormatOptions(kFormatTif), 5u);
    EXPECT_EQ(m_app->m_fJpegQuality, 90.0f);
}

// The Exif control (id 3) is disabled while the record is empty, enabled once isExif is set, and
// hidden under Simplified Chinese. Clicking it shows the listing in a message captioned "EXIF".
TEST_F(DocCommands, OptionsExifButtonFollowsTheRecordAndTheLanguage)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 3, 24));
    ASSERT_TRUE(doc);
    AnswerCancel([](QDialog& d) { EXPECT_FALSE(FindControl(&d, 3)->isEnabled()) << "no EXIF data"; });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));

    ExifInfo& exif = doc->m_jpegInfo.m_exifInfo;
    // A minimal record: make, size, baseline process 192, colour, and flashUsed -1. The expected
    // listing has no colour or flash line, and the unset model prints empty.
    exif.isExif = true;
    std::strcpy(exif.cameraMake, "Maker");
    exif.width = 640;
    exif.height = 480;
    exif.process = 192;
    exif.isColor = 1;
    exif.flashUsed = -1;
    AnswerCancel([](QDialog& d) {
        ASSERT_TRUE(FindControl(&d, 3)->isEnabled());
        Click(d, 3);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
    ASSERT_EQ(m_runner.captions, QStringList{QStringLiteral("EXIF")});
    // value(0) gives an empty string when no message was shown, so the comparison fails instead of
    // indexing past the end.
    EXPECT_EQ(m_runner.messages.value(0), QStringLiteral("Camera make  : Maker\nCamera model : \n"
                                                         "Width x Height   : 640 x 480\n"
                                                         "Encoding      : Baseline\n\n"));

    // The Chinese user interfaces have no Exif button.
    m_app->SetLanguage(Language::SimplifiedChinese);
    AnswerCancel([](QDialog& d) { EXPECT_TRUE(FindControl(&d, 3)->isHidden()); });
    ASSERT_TRUE(m_app->SendCommand(ID_OPTIONS));
}

// A JPEG written without EXIF and a PNG are opened from disk. Neither has an EXIF record, so the
// control is disabled for both.
TEST_F(DocCommands, OptionsOfAJpegFileWithoutExifAndOfAPngFile)
{
    auto img = Ramp(8, 6, 24);
    const QString jpg = FilePath(QStringLiteral("plain.jpg"));
    const QString png = FilePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(WriteFile(jpg, *img, kFormatJpg));
    ASSERT_TRUE(WriteFile(png, *img, kFormatPng));
    // Start with jpg opens it at startup, and the PNG is opened afterwards, giving two documents.
    Start({jpg});
    ASSERT_TRUE(m_app->OpenDocumentFile(png));
    for (int i = 0; i < 2; ++i)
        AnswerCancel([](QDialog& d) { EXPECT_FALSE(FindControl(&d, 3)->isEnabled()); });
    ASSERT_EQ(Docs().size(), 2);
    for (CPictrelDoc* doc : Docs()) doc->OnOptions();
    // Two titles show that both dialogs opened.
    EXPECT_EQ(m_runner.dialogTitles.size(), 2);
}

namespace {

// A listing case: a change applied to BaseExif, plus the lines that change adds between the size
// line and the encoding line.
struct ExifCase {
    const char* name;
    std::function<void(ExifInfo&)> set;
    const char* expected;  // the lines between the size line and the encoding line
};

// With colour set, flash unknown (-1) and process 194, the listing holds only the size line and
// the "Progressive" encoding line. Listing uses these as the fixed head and tail, so each case's
// text is only the lines its change adds.
ExifInfo BaseExif()
{
    ExifInfo e;
    e.isColor = 1;
    e.flashUsed = -1;
    e.process = 194;
    return e;
}

// Worked numbers: 1/0.004 = 250. A 7.5 mm focal length on a 5.0 mm CCD gives 54 mm, matching 7.5 ×
// 36 / 5.0. 118 per unit of 1/2.54 gives 118 × 2.54 = 299.72, shown as 299.7. 1/1e-30 is far past
// int range and prints as 2147483647, INT_MAX.
const ExifCase kExifCases[] = {
    {"ShortExposureWithReciprocal", [](ExifInfo& e) { e.exposureTime = 0.004f; },
     "Exposure time: 0.004 s  (1/250)\n"},
    {"OneSecondWithoutReciprocal", [](ExifInfo& e) { e.exposureTime = 1.0f; }, "Exposure time: 1.000 s \n"},
    {"FocalLengthWith35mm",
     [](ExifInfo& e) {
         e.focalLength = 7.5f;
         e.ccdWidth = 5.0f;
     },
     "Focal length :  7.5mm  (35mm equivalent: 54mm)\nCCD width    : 5.00mm\n"},
    {"FlashAndBlackAndWhite",
     [](ExifInfo& e) {
         e.isColor = 0;
         e.flashUsed = 1;
     },
     "Color/bw     : Black and white\nFlash used   : Yes\n"},
    {"InfiniteFocusAndWhiteBalance",
     [](ExifInfo& e) {
         e.distance = -1.0f;
         e.whiteBalance = 9;
         e.meteringMode = 4;
         e.exposureProgram = 3;
         e.compressionLevel = 4;
     },
     "Focus dist.  : Infinite\nWhitebalance : cloudy\nExposure     : aperture priority (semi-auto)\n"
     "Jpeg Quality : fine\n"},
    {"ResolutionInCentimetres",
     [](ExifInfo& e) {
         e.xResolution = 118.0f;
         e.yResolution = 118.0f;
         e.resolutionUnit = 1.0f / 2.54f;
     },
     "X resolution (dpi) : 299.7\nY resolution (dpi) : 299.7\n"},
    {"NearZeroExposureDoesNotOverflow", [](ExifInfo& e) { e.exposureTime = 1e-30f; },
     "Exposure time: 0.000 s  (1/2147483647)\n"},
};

// A plain parameterised test without the document fixture: ExifListing is called directly on a
// record.
class ExifLines : public ::testing::TestWithParam<ExifCase> {};

}  // namespace

TEST_P(ExifLines, Listing)
{
    ExifInfo e = BaseExif();
    GetParam().set(e);
    // BaseExif sets no dimensions, and the expected head shows 0 x 0.
    const QString head = QStringLiteral("Width x Height   : 0 x 0\n");
    const QString tail = QStringLiteral("Encoding      : Progressive\n\n");
    EXPECT_EQ(ExifListing(e), head + QString::fromLatin1(GetParam().expected) + tail);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExifLines, ::testing::ValuesIn(kExifCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExifListing, CommentLinesEachGetTheirPrefix)
{
    ExifInfo e = BaseExif();
    // A comment with two newline-ended lines gives two listing lines, each with its own prefix,
    // after the encoding line.
    std::strcpy(e.comments, "first\nsecond\n");
    EXPECT_TRUE(ExifListing(e).endsWith(
        QStringLiteral("Encoding      : Progressive\nComment      : first\nComment      : second\n\n")));
    // A comment filling the whole field stops after 255 characters.
    std::memset(e.comments, 'a', sizeof e.comments);
    // memset fills every byte with 'a' and leaves no terminator; the expected ending shows the
    // listing reads 255 of them.
    EXPECT_TRUE(ExifListing(e).endsWith(QString(255, QLatin1Char('a')) + QStringLiteral("\n")));
}

namespace {

// Shared between the test thread and the worker running the registered command, hence atomic.
std::atomic<bool> g_releaseOptions{false};
std::atomic<bool> g_heldOptions{false};
constexpr CommandId kHoldForOptions = 45300;

}  // namespace

// While a worker command holds the document's image, Options is disabled and SendCommand refuses
// without opening a dialog. Once the command ends, polling stops and events settle, Options is
// enabled again.
TEST_F(DocCommands, OptionsWaitsWhileTheDocumentsCommandRuns)
{
    // The command flags that it started, then waits until released. The Aborted check also lets it
    // end if the run is cancelled.
    RegisterImageCommand(kHoldForOptions, [](RasterImage& img) {
        g_heldOptions = true;
        while (!g_releaseOptions && !img.Aborted()) QThread::msleep(1);
        return true;
    });
    // Reset before Start because these globals keep their values from any earlier run in the same
    // process.
    g_releaseOptions = false;
    g_heldOptions = false;
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 24));
    ASSERT_TRUE(doc);
    // The workers' sleeper becomes a 1 ms sleep.
    doc->WorkerThreads().SetSleeper([](int) { QThread::msleep(1); });
    doc->StartCommand(kHoldForOptions);
    // Waiting for the flag makes sure the worker holds the image before the command's state is
    // queried.
    ASSERT_TRUE(WaitUntil([] { return g_heldOptions.load(); }));
    EXPECT_FALSE(m_app->QueryCommand(ID_OPTIONS).IsEnabled()) << "the image belongs to the worker";
    EXPECT_FALSE(m_app->SendCommand(ID_OPTIONS));
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty());
    g_releaseOptions = true;
    // Both the busy flag and the poller must be done before Options can be expected to be enabled
    // again; Settle then lets pending events run.
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsBusy() && !doc->WorkerThreads().IsPollerRunning(); }));
    Settle();
    EXPECT_TRUE(m_app->QueryCommand(ID_OPTIONS).IsEnabled());
}
