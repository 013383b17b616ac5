// Data extraction: the table of a plotted curve (columns, axes, logarithms, outputs, colour
// matching), its way to the clipboard through "Process", the refusals, the preview and the
// remembered settings.
#include "doc_commands_fixture.h"

#include "editor/document/clipboard_image.h"
#include "editor/commands/data_extraction.h"
#include "editor/dialogs/dlg_data_extraction.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// A white w x h image with black pixels in column x from row y0 to y1 (rows from the bottom).
std::unique_ptr<RasterImage> Plot(int w, int h, int x, int y0, int y1)
{
    // FillPixels(255) makes the picture white. The black run lies in one column, so at most one
    // table row comes out.
    auto img = std::make_unique<RasterImage>(w, h, 24);
    img->FillPixels(255);
    for (int y = y0; y <= y1; ++y) img->SetPixelColorAt(x, y, MakeRgbQuad(0, 0, 0));
    return img;
}

// This header is printed when both the min/max and the average outputs are on. Rows end in CR LF.
const QString kHeader = QStringLiteral("x\tymin\tymax\tyavg\r\n");

}  // namespace

TEST(DataExtraction, Tables)
{
    struct Row {
        const char* name;
        std::function<std::unique_ptr<RasterImage>()> image;
        std::function<void(DataExtractionSettings&)> set;
        const char* text;
        int count;
    };
    // With the default axes from 0 to 100, x is column x range / width and y is row x range /
    // height. Column 50 of 200 gives 25, and rows 10 and 30 of 100 give 10 and 30 with a mean of
    // 20. In a 10-row picture the top row, 9, gives 90, not 100. At threshold 0 even black pixels
    // are not counted, so only the header is left.
    const Row rows[] = {
        {"one column from row 10 to 30", [] { return Plot(200, 100, 50, 10, 30); }, [](DataExtractionSettings&) {},
         "x\tymin\tymax\tyavg\r\n25.000000\t10.000000\t30.000000\t20.000000\r\n", 1},
        {"a single curve pixel", [] { return Plot(10, 10, 3, 4, 4); }, [](DataExtractionSettings&) {},
         "x\tymin\tymax\tyavg\r\n30.000000\t40.000000\t40.000000\t40.000000\r\n", 1},
        {"the top row only", [] { return Plot(10, 10, 0, 9, 9); }, [](DataExtractionSettings&) {},
         "x\tymin\tymax\tyavg\r\n0.000000\t90.000000\t90.000000\t90.000000\r\n", 1},
        {"only X without outputs", [] { return Plot(4, 4, 1, 0, 3); },
         [](DataExtractionSettings& s) {
             s.outputMinMax = 0;
             s.outputAverage = 0;
         },
         "x\r\n25.000000\r\n", 1},
        {"logarithmic X", [] { return Plot(3, 2, 0, 0, 1); },
         [](DataExtractionSettings& s) {
             // Column 0 on a log axis is xMin, 1. Its rows 0 and 1 of 2 give 0 and 1 x 100 / 2 =
             // 50, mean 25.
             s.logX = 1;
             s.xMin = 1;
             s.xMax = 1000;
             s.threshold = 255;  // every pixel but pure white: the whole picture is black here
         },
         "x\tymin\tymax\tyavg\r\n1.000000\t0.000000\t50.000000\t25.000000\r\n", 1},
        {"linear axes at the ends of a float", [] { return Plot(2, 2, 1, 0, 1); },
         [](DataExtractionSettings& s) {
             // Column 1 of 2 lies halfway between the float ends, at 0. Row 0 gives yMin and row 1
             // gives 0, and the long digits are the exact value of the float nearest -3e38.
             s.xMin = s.yMin = -3e38f;
             s.xMax = s.yMax = 3e38f;
         },
         "x\tymin\tymax\tyavg\r\n0.000000\t-300000000549775575777803994281145270272.000000\t0.000000"
         "\t-150000000274887787888901997140572635136.000000\r\n",
         1},
        {"threshold 0 finds nothing", [] { return Plot(4, 4, 1, 0, 3); },
         [](DataExtractionSettings& s) { s.threshold = 0; }, "x\tymin\tymax\tyavg\r\n", 0},
    };
    // Each row builds a fresh image and default settings, changes only what its set function
    // touches, and compares the whole text and the row count.
    for (const Row& r : rows) {
        auto img = r.image();
        DataExtractionSettings s;
        r.set(s);
        const ExtractedData data = ExtractCurveData(*img, s);
        EXPECT_EQ(data.text, QString::fromLatin1(r.text)) << r.name;
        EXPECT_EQ(data.count, r.count) << r.name;
    }
}

TEST(DataExtraction, LogarithmicXOverThreeColumns)
{
    RasterImage img(3, 1, 24);  // black: every column holds a curve pixel
    DataExtractionSettings s;
    s.logX = 1;
    s.xMin = 1;
    s.xMax = 1000;
    s.outputMinMax = 0;
    s.outputAverage = 0;
    // On a log axis x is xMin x (xMax / xMin)^(column / width): 1000^(0/3) = 1, 1000^(1/3) = 10
    // and 1000^(2/3) = 100, so the last column stops short of xMax.
    EXPECT_EQ(ExtractCurveData(img, s).text, QStringLiteral("x\r\n1.000000\r\n10.000000\r\n100.000000\r\n"));
}

TEST(DataExtraction, MatchColourIsExactAndIgnoresAlpha)
{
    RasterImage img(3, 1, 24);
    img.FillPixels(255);
    img.SetPixelColorAt(0, 0, MakeRgbQuad(10, 20, 30));
    img.SetPixelColorAt(2, 0, MakeRgbQuad(10, 20, 31));
    // Alpha is allocated and lowered at the matching pixel only, so a match must compare RGB
    // alone. (10, 20, 31), one step off in blue, must not match.
    img.AlphaAllocate();
    img.SetAlphaAt(0, 0, 40);
    DataExtractionSettings s;
    s.grayMode = 0;
    s.matchColour = MakeColorRef(10, 20, 30);
    const ExtractedData data = ExtractCurveData(img, s);
    // Only column 0 matches, and its row 0 gives 0 for x and for all three y values.
    EXPECT_EQ(data.count, 1);
    EXPECT_TRUE(data.text.endsWith(QStringLiteral("\r\n0.000000\t0.000000\t0.000000\t0.000000\r\n")));
}

TEST_F(DocCommands, DataExtractionProcessPutsTheTableOnTheClipboard)
{
    Start();
    ASSERT_TRUE(NewDoc(Plot(200, 100, 50, 10, 30)));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString clipboard;
    // Clicking 3, Process, writes the clipboard while the dialog is still open, so the text is
    // read inside the answer. The clipboard was set to "before" first so that a stale value cannot
    // pass.
    m_runner.dialogs.push_back([&clipboard](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Data Extraction"));
        EXPECT_FALSE(FindControl(&d, IDCANCEL)) << "closing the window is the only cancel";
        EXPECT_TRUE(Checked(d, 1037));
        EXPECT_TRUE(Checked(d, 1039));
        EXPECT_EQ(Text(d, 1035), QStringLiteral("200"));
        // The preview bitmap is 150 x 90 for the 200 x 100 picture.
        EXPECT_EQ(static_cast<CDataExtractionDlg&>(d).m_previewBitmap.size(), QSize(150, 90));
        Click(d, 3);
        clipboard = QGuiApplication::clipboard()->text();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_DATA_EXTRACTION));
    EXPECT_EQ(clipboard, kHeader + QStringLiteral("25.000000\t10.000000\t30.000000\t20.000000\r\n"));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("1 points saved to clipboard")});
}

TEST_F(DocCommands, DataExtractionSaysWhenTheClipboardRefusesTheTable)
{
    Start();
    ASSERT_TRUE(NewDoc(Plot(200, 100, 50, 10, 30)));
    // The hook takes the mime data, deletes it since it keeps nothing, and returns false so the
    // command sees the hand-over fail.
    ClipboardHandOver() = [](QMimeData* data) {
        delete data;
        return false;
    };
    m_runner.dialogs.push_back([](QDialog& d) {
        Click(d, 3);
        return int(QDialog::Rejected);
    });
    const bool sent = m_app->SendCommand(ID_DATA_EXTRACTION);
    // The hook is cleared before the ASSERT, so a failure cannot leave later tests with a refusing
    // clipboard.
    ClipboardHandOver() = nullptr;
    ASSERT_TRUE(sent);
    // The refusal message comes first, and the count message still follows it.
    EXPECT_EQ(m_runner.messages,
              (QStringList{QStringLiteral("Unable to set Clipboard data"), QStringLiteral("1 points saved to clipboard")}));
}

TEST_F(DocCommands, DataExtractionRefusesLogarithmicAxesAtZero)
{
    Start();
    ASSERT_TRUE(NewDoc(Plot(20, 10, 5, 1, 3)));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    m_runner.dialogs.push_back([](QDialog& d) {
        // The click turns the Y axis logarithmic while Ymin is still 0, so Process refuses with a
        // message and the clipboard keeps "before".
        Click(d, 1010);  // logarithmic Y with Ymin 0
        Click(d, 3);
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_DATA_EXTRACTION));
    ASSERT_EQ(m_runner.messages.size(), 1);
    EXPECT_TRUE(m_runner.messages[0].startsWith(QStringLiteral("Logarithmic Y axis must have both Ymin and Ymax")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(DocCommands, DataExtractionRemembersOnlyAfterOk)
{
    Start();
    ASSERT_TRUE(NewDoc(Plot(20, 10, 5, 1, 3)));
    m_runner.dialogs.push_back([](QDialog& d) {
        SetText(d, 1000, QStringLiteral("5"));
        Click(d, 1009);
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_DATA_EXTRACTION));
    // The rejected dialog stores nothing, so xMax is still the default 100 despite the 5 typed.
    EXPECT_EQ(m_app->m_dataExtraction.xMax, 100.0f);

    // Choosing a colour selects the colour mode, typing a threshold the grey mode.
    AnswerOk([](QDialog& d) {
        SetText(d, 1000, QStringLiteral("5"));
        Click(d, 1009);
        // The first click on 1036 opens the chooser and consumes the colour answer queued after
        // this one. The second click finds no colour answer left in the queue.
        Click(d, 1036);
        EXPECT_TRUE(Checked(d, 1005));
        // Typing into 1035 switches to the grey mode, and the next colour click switches back. The
        // stored mode is therefore 0, with the typed threshold of 120 kept.
        SetText(d, 1035, QStringLiteral("120"));
        EXPECT_TRUE(Checked(d, 1037));
        Click(d, 1036);  // cancelled chooser: still the colour mode
        EXPECT_TRUE(Checked(d, 1005));
    });
    m_runner.dialogs.push_back([](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(m_app->SendCommand(ID_DATA_EXTRACTION));
    const DataExtractionSettings& s = m_app->m_dataExtraction;
    EXPECT_EQ(s.xMax, 5.0f);
    EXPECT_EQ(s.outputAverage, 0);
    EXPECT_EQ(s.grayMode, 0);
    EXPECT_EQ(s.threshold, 120);
    // The colour stored is the one the first chooser returned.
    EXPECT_EQ(s.matchColour, MakeColorRef(1, 2, 3));
}
