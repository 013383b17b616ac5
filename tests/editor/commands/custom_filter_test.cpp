// Custom filter: the first opening, the size switch, presets, kernel files (saved, loaded,
// foreign, short, odd sizes), the remembered kernel and the convolution the worker runs.
#include "doc_commands_fixture.h"

#include "editor/app/file_dialogs.h"
#include "editor/dialogs/dlg_custom_filter.h"
#include "editor/formats/kernel_files.h"

namespace {

// Answers a file dialog with path.
std::function<int(QDialog&)> ChooseFile(const QString& path)
{
    // selectFile sets the path that the accepted dialog hands back. The cast assumes the next
    // modal dialog is the editor's file dialog, so this entry must be queued right after the
    // dialog whose button opens it.
    return [path](QDialog& d) {
        static_cast<CFileDialog&>(d).selectFile(path);
        return int(QDialog::Accepted);
    };
}

// A 3 x 3 grey image, black with a white centre.
std::unique_ptr<RasterImage> Dot()
{
    // With one white pixel, the output at each position is 255 times the share of the kernel
    // weight that lands on the centre, which makes the convolution easy to read off.
    auto img = std::make_unique<RasterImage>(3, 3, 24);
    img->SetPixelColorAt(1, 1, MakeRgbQuad(255, 255, 255));
    return img;
}

std::unique_ptr<RasterImage> Flat(uint8_t v)
{
    // Every pixel gets the same value, so a kernel's output here depends only on the taps that
    // fall inside the picture.
    auto img = std::make_unique<RasterImage>(4, 4, 24);
    img->FillPixels(v);
    return img;
}

// Maps a 5 x 5 cell index k, row-major from 0 to 24, to its edit control id through the dialog's
// own table.
int CellId(int k) { return CCustomFilterDlg::CellId(k); }
// True for the 16 cells of the outer ring, where the row k / 5 or the column k % 5 is 0 or 4. For
// example, k = 6 is row 1, column 1 and inner, while k = 20 is row 4 and outer.
bool IsOuter(int k) { return k / 5 == 0 || k / 5 == 4 || k % 5 == 0 || k % 5 == 4; }

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so a missing save shows up as a size
    // mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(DocCommands, CustomFilterFirstUseIsABoxBlur)
{
    Start();
    CPictrelDoc* doc = NewDoc(Dot());
    ASSERT_TRUE(doc);
    // On the first opening every cell is 1, 1049 holds 9 and 1050 holds 0, and only the nine inner
    // cells are enabled while 1003 is checked. No preset is selected.
    AnswerOk([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Custom Filter"));
        EXPECT_TRUE(Checked(d, 1003));
        for (int k = 0; k < 25; ++k) {
            EXPECT_EQ(Text(d, CellId(k)), QStringLiteral("1")) << k;
            EXPECT_EQ(FindControl(&d, CellId(k))->isEnabled(), !IsOuter(k)) << k;
        }
        EXPECT_EQ(Text(d, 1049), QStringLiteral("9"));
        EXPECT_EQ(Text(d, 1050), QStringLiteral("0"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1041)->currentIndex(), -1);
    });
    ASSERT_TRUE(RunOnWorker(doc, ID_CUSTOM_FILTER));
    // The centre sees all nine taps, one of them white: 255 / 9 = 28.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(1, 1).rgbRed, 255 / 9);
    // A corner sees four taps, one of them white: the mean of the taps inside the picture.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0).rgbRed, 255 / 4);
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(DocCommands, CustomFilterThreeByThreeUsesOnlyTheInnerCells)
{
    Start();
    CPictrelDoc* doc = NewDoc(Dot());
    ASSERT_TRUE(doc);
    const QString file = FilePath(QStringLiteral("kept.dat"));
    // Clicking 1004 enables the outer ring so cell 0 can be typed. Switching back with 1003
    // disables the cell but keeps its -7, and OK stores both the 5 x 5 and the 3 x 3 kernel.
    m_runner.dialogs.push_back([&](QDialog& d) {
        Click(d, 1004);
        EXPECT_TRUE(FindControl(&d, CellId(0))->isEnabled());
        SetText(d, CellId(0), QStringLiteral("-7"));
        SetText(d, CellId(12), QStringLiteral("9"));
        Click(d, 1003);
        EXPECT_FALSE(FindControl(&d, CellId(0))->isEnabled());
        EXPECT_EQ(Text(d, CellId(0)), QStringLiteral("-7"));
        Click(d, 1030);  // Save ...: answered below
        // OnOK is called directly so that validation decides the result, and that result is
        // returned to the runner.
        static_cast<CDialog&>(d).OnOK();
        return d.result();
    });
    m_runner.dialogs.push_back(ChooseFile(file));
    ASSERT_TRUE(RunOnWorker(doc, ID_CUSTOM_FILTER));
    const QByteArray bytes = ReadAll(file);
    // The 131 bytes are a 19-byte tag, three 4-byte integers and 25 4-byte cells: 19 + 12 + 100.
    // Byte 19 is the low byte of the size. Byte 31 is the first cell, where -7 is stored as 256 -
    // 7 = 0xF9.
    ASSERT_EQ(bytes.size(), 131);
    EXPECT_EQ(bytes.left(19), QByteArray("PictrelCustomKernel"));
    EXPECT_EQ(bytes[19], 3);
    EXPECT_EQ(uint8_t(bytes[31]), 0xF9) << "cell 0, -7, kept in the file";
    // The 3 x 3 kernel is stored apart from the 5 x 5 one, and its index 4, the centre, holds the
    // 9 typed into cell 12.
    EXPECT_EQ(m_app->m_customKernel5x5[0], -7);
    EXPECT_EQ(m_app->m_customKernel3x3[4], 9);
    EXPECT_EQ(m_app->m_nCustomKernelSize, 3);
    // Inner 3 x 3: eight ones and a nine; the centre sums 9 x 255 / 9, clamped.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(1, 1).rgbRed, 255);
    // The bottom row's middle: the white centre meets an inner cell of 1; the taps inside sum
    // W = 14 of T = 17, so 255 x 17 / (9 x 14) = 34.
    EXPECT_EQ(doc->m_pImage->PixelColorAt(1, 0).rgbRed, 34);
}

TEST_F(DocCommands, CustomFilterPresetsOfZeroSum)
{
    struct Row {
        int preset;
        uint8_t flat;
        uint8_t expected;
    };
    // Each preset is chosen after switching to 5 x 5. This shows that a 3 x 3 preset switches
    // back, sets 1049 to -1 and zeroes the outer ring. The expected green is read at an inner
    // pixel.
    const Row rows[] = {{7, 90, 255}, {8, 90, 127}};
    Start();
    for (const Row& r : rows) {
        // Each row opens a fresh document, so the second preset does not run on the first one's
        // output.
        CPictrelDoc* doc = NewDoc(Flat(r.flat));
        ASSERT_TRUE(doc);
        AnswerOk([&r](QDialog& d) {
            Click(d, 1004);
            FindControlAs<QComboBox>(&d, 1041)->setCurrentIndex(r.preset);
            EXPECT_TRUE(Checked(d, 1003));
            EXPECT_EQ(Text(d, 1049), QStringLiteral("-1"));
            EXPECT_EQ(Text(d, CellId(0)), QStringLiteral("0")) << "a 3 x 3 preset zeroes the outer ring";
        });
        ASSERT_TRUE(RunOnWorker(doc, ID_CUSTOM_FILTER));
        EXPECT_EQ(doc->m_pImage->PixelColorAt(1, 1).rgbGreen, r.expected) << r.preset;
    }
}

TEST_F(DocCommands, CustomFilterDivisorZeroAddsTheSum)
{
    Start();
    CPictrelDoc* doc = NewDoc(Flat(40));
    ASSERT_TRUE(doc);
    // With a divisor of 0 the taps are not divided. The centre sums nine taps of 40 to 360,
    // clamped to 255, and the corner sums four, 4 x 40 = 160.
    AnswerOk([](QDialog& d) { SetText(d, 1049, QStringLiteral("0")); });
    ASSERT_TRUE(RunOnWorker(doc, ID_CUSTOM_FILTER));
    EXPECT_EQ(doc->m_pImage->PixelColorAt(1, 1).rgbRed, 255) << "9 x 40 clamped";
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0).rgbRed, 160) << "four taps in the corner";
}

TEST_F(DocCommands, CustomFilterKernelFilesLoadBack)
{
    Start();
    CPictrelDoc* doc = NewDoc(Flat(10));
    ASSERT_TRUE(doc);
    const QString file = FilePath(QStringLiteral("gauss.dat"));
    // Save the Gaussian 5x5 preset, then load it into a fresh dialog.
    m_runner.dialogs.push_back([](QDialog& d) {
        // The Save button writes the file while the dialog is still open, so preset 4 is saved
        // without OK and Rejected then closes the dialog.
        FindControlAs<QComboBox>(&d, 1041)->setCurrentIndex(4);
        Click(d, 1030);
        return int(QDialog::Rejected);
    });
    m_runner.dialogs.push_back(ChooseFile(file));
    ASSERT_TRUE(m_app->SendCommand(ID_CUSTOM_FILTER));
    ASSERT_EQ(ReadAll(file).size(), 131);

    m_runner.dialogs.push_back([](QDialog& d) {
        // Preset 1 is selected first so that loading the file can be seen to clear the selection.
        // The loaded kernel shows 5 x 5, 52 in 1049, a centre of 8 and cell 1 as 1.
        FindControlAs<QComboBox>(&d, 1041)->setCurrentIndex(1);
        Click(d, 1029);
        EXPECT_TRUE(Checked(d, 1004));
        EXPECT_EQ(Text(d, 1049), QStringLiteral("52"));
        EXPECT_EQ(Text(d, CellId(12)), QStringLiteral("8"));
        EXPECT_EQ(Text(d, CellId(1)), QStringLiteral("1"));
        EXPECT_EQ(FindControlAs<QComboBox>(&d, 1041)->currentIndex(), -1) << "the preset selection is cleared";
        return int(QDialog::Rejected);
    });
    m_runner.dialogs.push_back(ChooseFile(file));
    ASSERT_TRUE(m_app->SendCommand(ID_CUSTOM_FILTER));
    EXPECT_TRUE(m_runner.messages.isEmpty());
    // The dialog was rejected after loading, so the kernel stored earlier stays, with divisor 9.
    EXPECT_EQ(m_app->m_nCustomDivisor, 9) << "Cancel keeps the remembered kernel";
}

TEST_F(DocCommands, CustomFilterForeignShortAndOddFiles)
{
    Start();
    ASSERT_TRUE(NewDoc(Flat(10)));
    auto write = [this](const char* name, const QByteArray& bytes) {
        const QString path = FilePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    auto le = [](int32_t v) {
        QByteArray b;
        // Writes v as four bytes, low byte first. The cast to uint32_t makes the shift of a
        // negative value well defined.
        for (int i = 0; i < 4; ++i) b.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return b;
    };
    // Both files are 19 + 4 = 23 bytes. foreign.dat fails the tag check, while short.dat carries
    // the tag and the size 5 but nothing after them.
    const QString foreign = write("foreign.dat", QByteArray("NotAKernelFileAtAll") + le(5));
    const QString shortFile = write("short.dat", QByteArray("PictrelCustomKernel") + le(5));
    // Size 4, then 3 and 2, then cells whose values equal their index 0 to 24, so a loaded cell
    // shows the position it was read from.
    QByteArray four = QByteArray("PictrelCustomKernel") + le(4) + le(3) + le(2);
    for (int k = 0; k < 25; ++k) four += le(k);
    const QString sizeFour = write("four.dat", four);

    // A foreign file: the message, nothing changes.
    m_runner.dialogs.push_back([](QDialog& d) {
        // The foreign file leaves the dialog as it opened: 3 x 3 with 9 in 1049.
        Click(d, 1029);
        EXPECT_TRUE(Checked(d, 1003));
        EXPECT_EQ(Text(d, 1049), QStringLiteral("9"));
        return int(QDialog::Rejected);
    });
    m_runner.dialogs.push_back(ChooseFile(foreign));
    ASSERT_TRUE(m_app->SendCommand(ID_CUSTOM_FILTER));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Unknown contents!")});

    // 23 bytes: only the size changes.
    m_runner.dialogs.push_back([](QDialog& d) {
        // The short file switches to 5 x 5 and leaves 1049 at 9 and the cells at 1.
        Click(d, 1029);
        EXPECT_TRUE(Checked(d, 1004));
        EXPECT_TRUE(FindControl(&d, CellId(0))->isEnabled());
        EXPECT_EQ(Text(d, 1049), QStringLiteral("9"));
        EXPECT_EQ(Text(d, CellId(3)), QStringLiteral("1"));
        return int(QDialog::Rejected);
    });
    m_runner.dialogs.push_back(ChooseFile(shortFile));
    ASSERT_TRUE(m_app->SendCommand(ID_CUSTOM_FILTER));

    // Size 4 selects 3 x 3, and OK remembers 3.
    m_runner.dialogs.push_back([](QDialog& d) {
        // Size 4 is shown as 3 x 3, and the cells keep their 5 x 5 positions, so cell 24 reads 24.
        Click(d, 1029);
        EXPECT_TRUE(Checked(d, 1003));
        EXPECT_EQ(Text(d, 1050), QStringLiteral("3"));
        EXPECT_EQ(Text(d, CellId(24)), QStringLiteral("24"));
        static_cast<CDialog&>(d).OnOK();
        return d.result();
    });
    m_runner.dialogs.push_back(ChooseFile(sizeFour));
    ASSERT_TRUE(RunOnWorker(ActiveDoc(), ID_CUSTOM_FILTER));
    EXPECT_EQ(m_app->m_nCustomKernelSize, 3);
    EXPECT_EQ(m_app->m_nCustomDivisor, 2);
    // The stored 3 x 3 kernel starts at 5 x 5 cell 6, row 1, column 1, whose value is 6.
    EXPECT_EQ(m_app->m_customKernel3x3[0], 6);
    // Messages are not cleared between the three openings, so the one message is the foreign
    // file's. Neither the short file nor the size-4 file adds one.
    EXPECT_EQ(m_runner.messages.size(), 1);
}

TEST(KernelFiles, RoundTripAndMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/k.dat");
    CustomKernelFile k;
    k.size = 5;
    k.bias = -300;
    k.divisor = 70000;
    // Cells run from -12000 to 12000 and the divisor is 70000, all beyond 16 bits, so an exact
    // read-back shows that each field keeps 32 bits through the file.
    for (int i = 0; i < 25; ++i) k.cells[i] = i * 1000 - 12000;
    ASSERT_TRUE(WriteCustomKernelFile(path, k));
    CustomKernelFile back;
    ASSERT_EQ(ReadCustomKernelFile(path, back), KernelFileRead::Read);
    EXPECT_EQ(back.size, 5);
    EXPECT_EQ(back.bias, -300);
    EXPECT_EQ(back.divisor, 70000);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(back.cells[i], k.cells[i]) << i;
    // A path that does not exist reports CannotOpen.
    EXPECT_EQ(ReadCustomKernelFile(dir.path() + QStringLiteral("/none.dat"), back), KernelFileRead::CannotOpen);
}

TEST_F(DocCommands, CustomFilterCellsTakeAnySignedInteger)
{
    Start();
    ASSERT_TRUE(NewDoc(Flat(10)));
    // The ends of an int are accepted and convolved: INT_MIN in the centre of the box and as the
    // divisor gives 10 (8 + INT_MIN) / INT_MIN, just below 10, everywhere (at the corners too,
    // where only part of the kernel counts); the outer cell is not used by a 3 x 3 kernel.
    AnswerOk([](QDialog& d) {
        SetText(d, CellId(12), QStringLiteral("-2147483648"));
        SetText(d, CellId(0), QStringLiteral("2147483647"));
        SetText(d, 1049, QStringLiteral("-2147483648"));
    });
    ASSERT_TRUE(RunOnWorker(ActiveDoc(), ID_CUSTOM_FILTER));
    EXPECT_TRUE(m_runner.messages.isEmpty()) << m_runner.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_app->m_customKernel5x5[12], INT32_MIN);
    EXPECT_EQ(m_app->m_customKernel5x5[0], INT32_MAX);
    EXPECT_EQ(m_app->m_nCustomDivisor, INT32_MIN);
    // The result just below 10 is truncated, so every pixel, the corners included, reads 9.
    for (int32_t y = 0; y < ActiveDoc()->m_pImage->Height(); ++y)
        for (int32_t x = 0; x < ActiveDoc()->m_pImage->Width(); ++x)
            ASSERT_EQ(ActiveDoc()->m_pImage->PixelColorAt(x, y).rgbRed, 9) << x << "," << y;
    // Beyond an int is the class library's integer message; nothing is remembered.
    AnswerOk([](QDialog& d) { SetText(d, CellId(6), QStringLiteral("2147483648")); });
    ASSERT_TRUE(m_app->SendCommand(ID_CUSTOM_FILTER));
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Please enter an integer.")});
    // Cell 6 keeps the 1 stored by the previous OK, so the refused opening stored nothing.
    EXPECT_EQ(m_app->m_customKernel5x5[6], 1);
    EXPECT_FALSE(ActiveDoc()->IsBusy());
}

TEST(KernelFiles, AnyCellValueIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/k.dat");
    // A 3 x 3 kernel with large values in its unused outer ring and at the ends of an int.
    CustomKernelFile k;
    k.size = 3;
    k.divisor = INT32_MIN;
    k.bias = INT32_MAX;
    k.cells[0] = 5000000;
    k.cells[24] = INT32_MIN;
    k.cells[12] = INT32_MAX;
    ASSERT_TRUE(WriteCustomKernelFile(path, k));
    CustomKernelFile back;
    ASSERT_EQ(ReadCustomKernelFile(path, back), KernelFileRead::Read);
    EXPECT_EQ(back.size, 3);
    EXPECT_EQ(back.divisor, INT32_MIN);
    EXPECT_EQ(back.bias, INT32_MAX);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(back.cells[i], k.cells[i]) << i;
}
