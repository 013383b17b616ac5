// The palette editor: palette files (sizes, counts, RIFF and JASC forms, refusals), editing
// entries through the swatches, and the three ways OK applies the palette.
#include "doc_commands_fixture.h"

#include "editor/app/file_dialogs.h"
#include "editor/dialogs/dlg_palette.h"
#include "editor/formats/palette_files.h"

#include <QColorDialog>
#include <QMouseEvent>

namespace {

// An answer for the file dialog: it selects path and accepts, so the load or save goes to that
// file.
std::function<int(QDialog&)> ChooseFile(const QString& path)
{
    return [path](QDialog& d) {
        static_cast<CFileDialog&>(d).selectFile(path);
        return int(QDialog::Accepted);
    };
}

// An answer for the colour dialog: it makes colour current and accepts.
std::function<int(QDialog&)> PickColour(QColor colour)
{
    return [colour](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(colour);
        return int(QDialog::Accepted);
    };
}

// Returns an empty array when the file cannot be opened, so the size checks fail instead of
// reading garbage.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads four bytes little-endian, with the byte at offset as the lowest, so 1C 00 00 00 reads as
// 28.
uint32_t U32At(const QByteArray& b, int offset)
{
    uint32_t v = 0;
    // The uint8_t cast keeps bytes of 0x80 and above from sign-extending through char.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[offset + i])) << (8 * i);
    return v;
}

// A RIFF palette of count entries (count at offset 22), entry i = (i, 255 - i, 7, i / 2).
QByteArray Riff(int count, int entriesWritten)
{
    QByteArray b("RIFF");
    b += QByteArray(4, 0);
    b += "PAL data";
    b += QByteArray(4, 0);
    // The two bytes after the chunk size, 0 and 3, match what saved files carry at offsets 20 and
    // 21.
    b += char(0);
    b += char(3);
    // The count is stored low byte first, so 300 gives 44 and 1.
    b += char(count & 0xFF);
    b += char(count >> 8);
    // entriesWritten may be below count, so a file can claim more entries than it holds, as
    // Riff(300, 0) does.
    for (int i = 0; i < entriesWritten; ++i) {
        b += char(i);
        b += char(255 - i);
        b += char(7);
        b += char(i / 2);
    }
    return b;
}

// Helpers that drive the palette dialog through queued answers. Each queues the palette dialog's
// answer first and then the file dialog's, because the palette dialog opens first and its button
// opens the file dialog.
class PaletteFiles : public DocCommands {
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    QString Write(const char* name, const QByteArray& bytes)
    {
        const QString path = FilePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Opens the palette editor on the active document, loads path, presses OK or Cancel.
    void LoadAndClose(const QString& path, bool ok, int mode = 1003)
    {
        // Clicking 1006 opens the file dialog, which is answered by the next queued entry. When ok
        // is set, mode (1003 by default) is clicked before OnOK, and d.result() passes on what
        // OnOK decided.
        m_runner.dialogs.push_back([ok, mode](QDialog& d) {
            Click(d, 1006);
            if (!ok) return int(QDialog::Rejected);
            Click(d, mode);
            static_cast<CDialog&>(d).OnOK();
            return d.result();
        });
        m_runner.dialogs.push_back(ChooseFile(path));
        ASSERT_TRUE(m_app->SendCommand(ID_PALETTE));
    }
    // Clicking 1007 saves through the file dialog; the palette dialog is then rejected, so nothing
    // is applied.
    void SaveAndCancel(const QString& path)
    {
        m_runner.dialogs.push_back([](QDialog& d) {
            Click(d, 1007);
            return int(QDialog::Rejected);
        });
        m_runner.dialogs.push_back(ChooseFile(path));
        ASSERT_TRUE(m_app->SendCommand(ID_PALETTE));
    }
};

}  // namespace

TEST_F(PaletteFiles, SavedPalettesHaveTheirSizesAndLoadBackWithoutChange)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    doc->m_pImage->SetPaletteEntry(9, 1, 2, 3, 44);
    std::vector<RgbQuad> before(doc->m_pImage->PaletteData(), doc->m_pImage->PaletteData() + 256);
    const QString eight = FilePath(QStringLiteral("eight.pal"));
    SaveAndCancel(eight);
    const QByteArray bytes = ReadAll(eight);
    // 1052 = 8 + 1044, where 1044 = 4 × 256 + 20 is the RIFF size at offset 4. Entries start at
    // 24, so entry 9's alpha is byte 24 + 36 + 3 = 63.
    ASSERT_EQ(bytes.size(), 1052);
    EXPECT_EQ(U32At(bytes, 4), 4u * 256 + 20);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("PAL data"));
    EXPECT_EQ(uint8_t(bytes[24 + 4 * 9 + 3]), 44) << "the alpha byte is written";

    // Loading the saved file back with OK produces no message and leaves all 256 entries as
    // before.
    LoadAndClose(eight, true);
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), doc->m_pImage->PaletteData()));

    CPictrelDoc* bilevel = NewDoc(Ramp(4, 4, 1));
    ASSERT_TRUE(bilevel);
    const QString one = FilePath(QStringLiteral("one.pal"));
    SaveAndCancel(one);
    const QByteArray small = ReadAll(one);
    // A 1-bit image saves two entries. 36 = 24 header bytes + 2 × 4 entry bytes + 4 more bytes,
    // which read as 0 at offset 32; 28 = 36 − 8; and the count byte at 22 is 2.
    ASSERT_EQ(small.size(), 36);
    EXPECT_EQ(U32At(small, 4), 28u);
    EXPECT_EQ(U32At(small, 16), 16u);
    EXPECT_EQ(uint8_t(small[20]), 0);
    EXPECT_EQ(uint8_t(small[21]), 3);
    EXPECT_EQ(uint8_t(small[22]), 2);
    EXPECT_EQ(U32At(small, 32), 0u);
}

// A 4-bit image has 16 entries, so a 256-entry file warns and loads 16. Entry 15 becomes (15,
// 255−15 = 240, 7, 15/2 = 7).
TEST_F(PaletteFiles, CountsThatDifferWarnAndLoadTheSmallerNumber)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 4));
    ASSERT_TRUE(doc);
    LoadAndClose(Write("big.pal", Riff(256, 256)), true);
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Warning: numcolors doesn't match")});
    EXPECT_EQ(doc->m_pImage->PaletteColorCount(), 16u);
    EXPECT_EQ(doc->m_pImage->PaletteEntry(15), MakeRgbQuad(15, 240, 7, 7));

    m_runner.messages.clear();
    // The new 8-bit document is active, so the next load goes to it. A 16-entry file warns, fills
    // entries 0..15 (entry 3 = 3, 252, 7, 1), and leaves entry 16 as it was.
    CPictrelDoc* wide = NewDoc(Ramp(4, 4, 8));
    const RgbQuad entry16 = wide->m_pImage->PaletteEntry(16);
    LoadAndClose(Write("small.pal", Riff(16, 16)), true);
    EXPECT_EQ(m_runner.messages, QStringList{QStringLiteral("Warning: numcolors doesn't match")});
    EXPECT_EQ(wide->m_pImage->PaletteEntry(3), MakeRgbQuad(3, 252, 7, 1));
    EXPECT_EQ(wide->m_pImage->PaletteEntry(16), entry16);
}

TEST_F(PaletteFiles, RefusedFilesChangeNothing)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // More than 256 entries is refused in either form, as is anything that is not a known palette.
    // The cut RIFF row passes its length, 12, because the literal holds zero bytes that would
    // otherwise end it early.
    const Row rows[] = {
        {"riff300.pal", Riff(300, 0), "Too much colors!"},
        {"jasc257.pal", QByteArray("JASC-PAL\r\n0100\r\n257\r\n0 0 0\r\n"), "Too much colors!"},
        {"other.pal", QByteArray("GIF89a........................"), "Unknown contents!"},
        {"cut.pal", QByteArray("RIFF\x10\0\0\0PAL ", 12), "Unknown contents!"},
    };
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 8));
    ASSERT_TRUE(doc);
    for (const Row& r : rows) {
        m_runner.messages.clear();
        LoadAndClose(Write(r.name, r.bytes), true);
        EXPECT_EQ(m_runner.messages, QStringList{QString::fromLatin1(r.message)}) << r.name;
        // Each row presses OK after a refused load; the absence of an undo step shows nothing was
        // applied.
        EXPECT_EQ(doc->m_nUndoLevel, 0) << r.name << ": OK without a change applies nothing";
    }
}

// JASC lines give only red, green and blue, so each entry keeps the alpha the image already had:
// 50 and 60.
TEST_F(PaletteFiles, JascPalettesSetColoursAndKeepAlpha)
{
    Start();
    auto img = std::make_unique<RasterImage>(2, 1, 1);
    img->SetPaletteEntry(0, 9, 9, 9, 50);
    img->SetPaletteEntry(1, 9, 9, 9, 60);
    img->SetPixelIndexAt(1, 0, 1);
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    LoadAndClose(Write("two.pal", QByteArray("JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n")), true);
    EXPECT_TRUE(m_runner.messages.isEmpty());
    EXPECT_EQ(doc->m_pImage->PaletteEntry(0), MakeRgbQuad(255, 0, 0, 50));
    EXPECT_EQ(doc->m_pImage->PaletteEntry(1), MakeRgbQuad(0, 0, 255, 60));
    // The applied palette is recorded as one undoable step.
    EXPECT_EQ(doc->m_nUndoLevel, 1);

    // Zero-initialised, so fields the file never supplies read as 0.
    RgbQuad palette[2] = {};
    // Plain LF line endings are read too, and values outside 0..255 wrap as bytes: 300 gives 44
    // and −1 gives 255.
    const QString wrapped = Write("wrap.pal", QByteArray("JASC-PAL\n0100\n2\n300 -1 7\n1"));
    const PaletteReadResult r = ReadPaletteFile(wrapped, palette, 2);
    EXPECT_EQ(r.status, PaletteFileRead::Read);
    EXPECT_FALSE(r.countMismatch);
    EXPECT_EQ(palette[0], MakeRgbQuad(44, 255, 7));
    EXPECT_EQ(palette[1], MakeRgbQuad(1, 0, 0)) << "an entry cut short keeps what it got";
}

// Double-clicks open the colour dialog for an entry; after a click on 1008 they edit alpha
// instead. Answers are taken in order: the palette dialog, then the colour for entry 0, then the
// alpha pick for entry 1.
TEST_F(PaletteFiles, DoubleClickEditsColourOrAlpha)
{
    Start();
    CPictrelDoc* doc = NewDoc(Ramp(4, 4, 4));
    ASSERT_TRUE(doc);
    m_runner.dialogs.push_back([](QDialog& d) {
        auto& dlg = static_cast<CPaletteDlg&>(d);
        // The gap pixel right of swatch 0 still edits entry 0; a real double-click on it.
        const QPoint gap(dlg.m_nLeft + dlg.m_nCellWidth, dlg.m_nTop + 3);
        QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(gap), QPointF(gap), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.Swatches(), &press);
        EXPECT_EQ(dlg.m_nSelectedEntry, 0);
        // Below the only row of 16 entries: nothing.
        dlg.OnEditPaletteEntry(QPoint(dlg.m_nLeft + 2, dlg.m_nTop + 13));
        // Alpha of entry 1.
        Click(d, 1008);
        dlg.OnEditPaletteEntry(QPoint(dlg.m_nLeft + 14, dlg.m_nTop + 2));
        EXPECT_EQ(dlg.m_nSelectedEntry, 1);
        dlg.OnMouseMove(QPoint(dlg.m_nLeft + 14, dlg.m_nTop + 2));
        // The readout shows entry 1 with alpha 200 already set from the picked colour, while its
        // red, green and blue keep 3, 1, 254.
        EXPECT_EQ(dlg.Readout()->text(), QStringLiteral(" I : 1, RGBA : 3, 1, 254, 200"));
        dlg.OnOK();
        return d.result();
    });
    m_runner.dialogs.push_back(PickColour(QColor(10, 20, 30)));
    m_runner.dialogs.push_back(PickColour(QColor(200, 10, 10)));
    ASSERT_TRUE(m_app->SendCommand(ID_PALETTE));
    EXPECT_TRUE(m_runner.dialogs.empty());
    // Entry 0 takes the picked 10, 20, 30, and its alpha reads 0.
    EXPECT_EQ(doc->m_pImage->PaletteEntry(0), MakeRgbQuad(10, 20, 30, 0));
    // Alpha 200 matches the red of the second picked colour (200, 10, 10), while entry 1's own red
    // stays 3.
    EXPECT_EQ(doc->m_pImage->PaletteEntry(1).rgbReserved, 200);
    EXPECT_EQ(doc->m_pImage->PaletteEntry(1).rgbRed, 3);
}

// Mode 1004 remaps pixels to the nearest new entry, while mode 1003 keeps the indices.
TEST_F(PaletteFiles, NearestColourMatchingRemapsThePixels)
{
    Start();
    // Pixels of indices 0 and 1 of a 1-bit image whose palette is black and white.
    auto img = std::make_unique<RasterImage>(2, 1, 1);
    img->SetPaletteEntry(0, 0, 0, 0);
    img->SetPaletteEntry(1, 255, 255, 255);
    img->SetPixelIndexAt(1, 0, 1);
    CPictrelDoc* doc = NewDoc(std::move(img));
    ASSERT_TRUE(doc);
    // The swapped palette: white first.
    const QString swapped = Write("swap.pal", QByteArray("JASC-PAL\n0100\n2\n255 255 255\n0 0 0\n"));

    // With 1004, the black pixel at index 0 moves to index 1, which is black in the swapped
    // palette; the depth stays at 1 bit.
    LoadAndClose(swapped, true, 1004);
    EXPECT_EQ(doc->m_pImage->BitsPerPixel(), 1);
    EXPECT_EQ(doc->m_pImage->PixelIndexAt(0, 0), 1) << "the black pixel moved to the black entry";
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(0, 0, 0));

    // Undo restores the original palette and indices before the second load.
    ASSERT_TRUE(m_app->SendCommand(ID_EDIT_UNDO));
    LoadAndClose(swapped, true, 1003);
    // With 1003 the pixel keeps index 0, which is now white.
    EXPECT_EQ(doc->m_pImage->PixelIndexAt(0, 0), 0) << "indices stay";
    EXPECT_EQ(doc->m_pImage->PixelColorAt(0, 0), MakeRgbQuad(255, 255, 255));
}

// Palette is enabled only for palette images, and the active document decides: it is disabled for
// a 24-bit document and enabled once an 8-bit document becomes active.
TEST_F(PaletteFiles, PaletteNeedsAPaletteImage)
{
    Start();
    ASSERT_TRUE(NewDoc(Ramp(4, 4, 24)));
    EXPECT_FALSE(m_app->QueryCommand(ID_PALETTE).IsEnabled());
    ASSERT_TRUE(NewDoc(Ramp(4, 4, 8)));
    EXPECT_TRUE(m_app->QueryCommand(ID_PALETTE).IsEnabled());
}
