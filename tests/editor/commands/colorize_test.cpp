// Colorize, Gamma and Repair: the dialogs over the remembered values, the colour chooser,
// the worker's cases, failures and the iteration range.
#include "doc_commands_fixture.h"

#include "editor/commands/cmd_colorize.h"

#include <QColorDialog>

namespace {

// Builds a 1 x 1, 24-bit picture whose only pixel is (r, g, b), so a test can read the result of a
// run straight from pixel (0, 0).
std::unique_ptr<RasterImage> OnePixel(uint8_t r, uint8_t g, uint8_t b)
{
    auto img = std::make_unique<RasterImage>(1, 1, 24);
    img->SetPixelColorAt(0, 0, MakeRgbQuad(r, g, b));
    return img;
}

// Answers a colour chooser with colour.
std::function<int(QDialog&)> PickColour(QColor colour, QColor* started = nullptr)
{
    // The colour is captured by value, so the answer still holds when the runner calls it later.
    // started is read before setCurrentColor overwrites it, so it records the colour the chooser
    // opened with. The cast assumes the dialog is a QColorDialog, so this answer must be queued
    // exactly where the chooser comes next.
    return [colour, started](QDialog& d) {
        auto& chooser = static_cast<QColorDialog&>(d);
        if (started) *started = chooser.currentColor();
        chooser.setCurrentColor(colour);
        return int(QDialog::Accepted);
    };
}

}  // namespace

TEST_F(DocCommands, ColorizeFirstOpeningShowsTheDefaultsAndShiftsTheChannels)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(100, 100, 100));
    ASSERT_TRUE(doc);
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Colorize"));
        EXPECT_TRUE(Checked(d, 1006));
        EXPECT_FALSE(Checked(d, 1005));
        EXPECT_TRUE(Checked(d, 1032));
        const std::pair<int, const char*> fields[] = {{1000, "50"}, {1001, "12"}, {1007, "50"}, {1002, "50"},
                                                      {1003, "0"},  {1004, "-50"}, {1009, "128"}};
        for (const auto& [id, text] : fields) EXPECT_EQ(Text(d, id), QString::fromLatin1(text)) << id;
    });
    // RunOnWorker waits until the worker has finished, so the pixel and the undo level can be read
    // straight after it.
    ASSERT_TRUE(RunOnWorker(doc, ID_COLORIZE));
    // With the defaults the offsets are 50, 0 and -50, added to grey 100: 100 + 50 = 150, 100 + 0
    // = 100, 100 - 50 = 50.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(150, 100, 50));
    // One successful run adds exactly one undo step, and the empty message list shows that the
    // worker reported no failure.
    EXPECT_EQ(doc->m_nUndoLevel, 1);
    EXPECT_TRUE(m_runner.messages.isEmpty());
}

TEST_F(DocCommands, ColorizeColoursButtonFillsTheFieldsFromTheChosenColour)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(1, 2, 3));
    ASSERT_TRUE(doc);
    QColor started;
    // The chooser runs as a nested modal dialog while this answer is still open. The entry pushed
    // next is therefore consumed inside Click, and the fields are already updated when the checks
    // below read them.
    m_runner.dialogs.push_back([](QDialog& d) {
        Click(d, 3);  // "Colors...": answered by the next entry
        EXPECT_EQ(Text(d, 1002), QStringLiteral("255"));
        EXPECT_EQ(Text(d, 1003), QStringLiteral("0"));
        EXPECT_EQ(Text(d, 1004), QStringLiteral("0"));
        EXPECT_EQ(Text(d, 1009), QStringLiteral("76"));
        EXPECT_EQ(Text(d, 1000), QStringLiteral("0")) << "the hue of pure red";
        // Rejecting the dialog after the chooser filled it shows that filled fields alone are not
        // stored. The remembered red shift stays at its default of 50, and no undo step is taken.
        return int(QDialog::Rejected);
    });
    m_runner.dialogs.push_back(PickColour(QColor(255, 0, 0), &started));
    ASSERT_TRUE(m_app->SendCommand(ID_COLORIZE));
    // The chooser starts from the current offsets, each cut to one byte, so -50 becomes 256 - 50 =
    // 206.
    EXPECT_EQ(started, QColor(50, 0, 206)) << "the offsets' low bytes: 50, 0, -50";
    EXPECT_EQ(m_app->m_nShiftRed, 50) << "Cancel keeps nothing";
    EXPECT_EQ(doc->m_nUndoLevel, 0);
}

TEST_F(DocCommands, ColorizeRemembersItsValues)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(200, 100, 50));
    ASSERT_TRUE(doc);
    AnswerOk([](QDialog& d) {
        // After these clicks OK stores mode 2 and unlinked. Only red, 200, is above level 128, so
        // it becomes 255 - 200 = 55 while 100 and 50 stay.
        Click(d, 1008);
        Click(d, 1032);  // unlinked
    });
    ASSERT_TRUE(RunOnWorker(doc, ID_COLORIZE));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(55, 100, 50));
    EXPECT_EQ(m_app->m_nColorizeMode, 2);
    EXPECT_EQ(m_app->m_bSolarizeLinked, 0);
    // The next opening reads the stored values back, so 1008 shows checked and 1032 unchecked.
    AnswerCancel([](QDialog& d) {
        EXPECT_TRUE(Checked(d, 1008));
        EXPECT_FALSE(Checked(d, 1032));
    });
    ASSERT_TRUE(m_app->SendCommand(ID_COLORIZE));
}

TEST(ColorizeCases, SolarizeLinkedAndUnlinked)
{
    struct Row {
        const char* name;
        RgbQuad in;
        bool linked;
        RgbQuad out;
    };
    // Level 128 throughout. Unlinked decides per channel, so only red 200 is inverted. Linked
    // decides once for the whole pixel: (200, 100, 50) is kept whole, while (250, 200, 150) is
    // inverted as 255 - 250 = 5, 255 - 200 = 55 and 255 - 150 = 105.
    const Row rows[] = {
        {"unlinked inverts the channels above the level", MakeRgbQuad(200, 100, 50), false, MakeRgbQuad(55, 100, 50)},
        {"linked keeps a pixel whose grey is 124", MakeRgbQuad(200, 100, 50), true, MakeRgbQuad(200, 100, 50)},
        {"linked inverts a light pixel", MakeRgbQuad(250, 200, 150), true, MakeRgbQuad(5, 55, 105)},
    };
    for (const Row& r : rows) {
        RasterImage img(1, 1, 24);
        img.SetPixelColorAt(0, 0, r.in);
        // RunColorize is called directly on a stack image, with no document, dialog or worker, so
        // each row starts from fresh params with only mode, level and linking set.
        ColorizeParams p;
        p.mode = 2;
        p.solarizeLevel = 128;
        p.solarizeLinked = r.linked ? 1 : 0;
        ASSERT_TRUE(RunColorize(img, p)) << r.name;
        EXPECT_EQ(img.PixelColorAt(0, 0), r.out) << r.name;
    }
}

TEST(ColorizeCases, HslTintWithFullBlendKeepsTheLightness)
{
    // One dark and one light pixel show that blend 100 sets the hue to 170 at both ends of the
    // lightness range.
    RasterImage img(2, 1, 24);
    img.SetPixelColorAt(0, 0, MakeRgbQuad(30, 60, 90));
    img.SetPixelColorAt(1, 0, MakeRgbQuad(220, 200, 180));
    ColorizeParams p;
    p.mode = 1;
    p.blend = 100;
    p.hue = 170;
    p.saturation = 200;
    // RgbToHsl packs its result into an RgbQuad. The checks read the hue from rgbRed and the
    // lightness from rgbBlue, and the lightness is taken before the run so it can be compared with
    // the value after.
    const RgbQuad before[2] = {RasterImage::RgbToHsl(img.PixelColorAt(0, 0)),
                               RasterImage::RgbToHsl(img.PixelColorAt(1, 0))};
    ASSERT_TRUE(RunColorize(img, p));
    for (int x = 0; x < 2; ++x) {
        const RgbQuad hsl = RasterImage::RgbToHsl(img.PixelColorAt(x, 0));
        // The round trip through 8-bit RGB moves the hue by a level or two (the saturation
        // of a dark colour further, so it is not compared).
        EXPECT_NEAR(hsl.rgbRed, 170, 2) << x;
        EXPECT_NEAR(hsl.rgbBlue, before[x].rgbBlue, 1) << x;
    }
}

TEST_F(DocCommands, GammaOneTwoAndZero)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(64, 128, 255));
    ASSERT_TRUE(doc);
    // On the first opening the correction is 1.23, the second field 0.9 and 1003 checked. Typing 1
    // gives the exponent 1, which leaves every channel as it was.
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Gamma"));
        EXPECT_TRUE(Checked(d, 1003));
        EXPECT_EQ(Text(d, 1000), QStringLiteral("1.23"));
        EXPECT_EQ(Text(d, 1001), QStringLiteral("0.9"));
        SetText(d, 1000, QStringLiteral("1"));
    });
    ASSERT_TRUE(RunOnWorker(doc, ID_GAMMA));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(64, 128, 255));

    // The correction acts as the exponent 1 / gamma: 255 x (64 / 255)^(1/2) = 127.7, stored as
    // 127, so the fraction is dropped rather than rounded.
    AnswerOk([](QDialog& d) { SetText(d, 1000, QStringLiteral("2")); });
    ASSERT_TRUE(RunOnWorker(doc, ID_GAMMA));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0).rgbRed, 127);

    const RgbQuad before = doc->m_pImage->PixelColorAt(0, 0);
    // A correction of 0 passes the dialog's number check, reaches the worker and fails there with
    // a message, leaving the pixel as the gamma 2 run left it.
    AnswerOk([](QDialog& d) { SetText(d, 1000, QStringLiteral("0")); });
    ASSERT_TRUE(RunOnWorker(doc, ID_GAMMA));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Gamma: the correction must be greater than 0")});
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), before);
    EXPECT_EQ(m_app->m_fGamma, 0.0f) << "OK remembers the values even when the operation fails";
}

TEST_F(DocCommands, GammaTakesTinyCorrectionsAndRefusesNonNumbers)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(254, 255, 0));
    ASSERT_TRUE(doc);
    // 0.005 is applied without a message: 255 * (254 / 255)^200 = 116.2; white and black stay.
    AnswerOk([](QDialog& d) { SetText(d, 1000, QStringLiteral("0.005")); });
    ASSERT_TRUE(RunOnWorker(doc, ID_GAMMA));
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QLatin1Char('\n')).toStdString();
    // The exponent is 1 / 0.005 = 200, and the 116.2 is truncated to 116.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(116, 255, 0));
    // Infinity and NaN are not numbers the dialog takes.
    for (const char* text : {"inf", "nan"}) {
        m_runner.messages.clear();
        // inf and nan fail the dialog's own validation, so OnOK leaves the dialog open and the
        // answer returns Rejected. The command never reaches the worker, which is why SendCommand
        // is used here instead of RunOnWorker and the document is never busy.
        AnswerOk([&](QDialog& d) { SetText(d, 1000, QString::fromLatin1(text)); });
        ASSERT_TRUE(m_app->SendCommand(ID_GAMMA));
        EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Please enter a number.")}) << text;
        EXPECT_FALSE(doc->IsBusy()) << text;
    }
    // The refused entries are never stored, so the remembered correction is still the one from the
    // 0.005 run.
    EXPECT_EQ(m_app->m_fGamma, 0.005f);
}

TEST_F(DocCommands, GammaIndependentChannels)
{
    Start();
    CPictrelDoc* doc = NewDoc(OnePixel(64, 64, 64));
    ASSERT_TRUE(doc);
    AnswerOk([](QDialog& d) {
        // After the click on 1004 the three per-channel fields apply. Red at 2 gives 127 as in the
        // shared case, green at 1 keeps 64, and blue at 0.5 gives the exponent 2.
        Click(d, 1004);
        SetText(d, 1001, QStringLiteral("2"));
        SetText(d, 1002, QStringLiteral("1"));
        SetText(d, 1005, QStringLiteral("0.5"));
    });
    ASSERT_TRUE(RunOnWorker(doc, ID_GAMMA));
    const RgbQuad c = doc->m_pImage->PixelColorAt(0, 0);
    EXPECT_EQ(c.rgbRed, 127);
    EXPECT_EQ(c.rgbGreen, 64);
    EXPECT_EQ(c.rgbBlue, 16);  // 255 x (64/255)^2 = 16.06
    EXPECT_EQ(m_app->m_bGammaIndependent, 1);
}

TEST_F(DocCommands, RepairChecksItsIterationsAndComesBackTwentyFourBit)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(6, 5, 8));
    ASSERT_TRUE(doc);
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Repair"));
        EXPECT_EQ(Text(d, 1001), QStringLiteral("0.25"));
        EXPECT_EQ(Text(d, 1002), QStringLiteral("2"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1015)->currentText(), QStringLiteral("RGB"));
        SetText(d, 1002, QStringLiteral("51"));
    });
    // 51 is one past the range the message names, so the dialog refuses it. No worker run follows,
    // the 8-bit image stays 8-bit and no undo step is taken.
    ASSERT_TRUE(m_app->SendCommand(ID_REPAIR));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Please enter an integer between 1 and 50.")});
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 8);
    EXPECT_EQ(doc->m_nUndoLevel, 0);

    AnswerOk([](QDialog& d) {
        // The refused dialog stored nothing, so the next opening shows the default 2 again. 50,
        // the top of the range, is accepted.
        EXPECT_EQ(Text(d, 1002), QStringLiteral("2")) << "nothing is remembered";
        SetText(d, 1002, QStringLiteral("50"));
        FindControlAs<QComboBox>(&d, 1015)->setCurrentIndex(2);
    });
    ASSERT_TRUE(RunOnWorker(doc, ID_REPAIR));
    // The repaired image comes back 24-bit from an 8-bit source and keeps its width of 6.
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 24);
    EXPECT_EQ(doc->m_pImage->Width(), 6);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(DocCommands, RepairRadiusIsBoundedAndTheCommandRunsOnTheWorker)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(6, 5, 24));
    ASSERT_TRUE(doc);
    struct Case {
        const char* what;
        const char* radius;
        const char* message;  // null: accepted
    };
    // The dialog refuses every radius here. Values past 20 or below 0 get the range message, while
    // nan and inf already fail as numbers. The document therefore never becomes busy and takes no
    // undo step.
    const Case cases[] = {
        {"1e8: would ask for gigabytes and abort", "1e8", "Please enter a number between 0 and 20."},
        {"above the bound", "20.5", "Please enter a number between 0 and 20."},
        {"negative", "-1", "Please enter a number between 0 and 20."},
        {"NaN", "nan", "Please enter a number."},
        {"infinity", "inf", "Please enter a number."},
    };
    for (const Case& c : cases) {
        // Messages are cleared for each case, so each comparison sees only that case's text.
        m_runner.messages.clear();
        AnswerOk([&](QDialog& d) { SetText(d, 1001, QString::fromLatin1(c.radius)); });
        ASSERT_TRUE(m_app->SendCommand(ID_REPAIR)) << c.what;
        EXPECT_EQ(m_runner.messages, QStringList{QString::fromLatin1(c.message)}) << c.what;
        EXPECT_FALSE(doc->IsBusy()) << c.what;
        EXPECT_EQ(doc->m_nUndoLevel, 0) << c.what;
    }

    // The largest radius runs as a worker command (the handler stores its id for the worker),
    // which takes the undo step.
    m_runner.messages.clear();
    // 20, the bound itself, is accepted, so the range includes its end.
    AnswerOk([](QDialog& d) { SetText(d, 1001, QStringLiteral("20")); });
    ASSERT_TRUE(RunOnWorker(doc, ID_REPAIR));
    EXPECT_EQ(doc->m_nCommandId, int32_t(ID_REPAIR));
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}
