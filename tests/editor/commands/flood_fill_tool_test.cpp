// The flood-fill tool with its palette, Remove Selection, and the text tool's dialog.
#include "tests/editor/pictrel_fixture.h"

#include "editor/dialogs/dlg_common.h"
#include "editor/dialogs/dlg_flood_fill.h"
#include "editor/dialogs/dlg_place_text.h"
#include "editor/app/resource.h"
#include "editor/framework/flat_icon_button.h"
#include "editor/document/view_tools.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>

namespace {

// Opens documents straight from the template and drives the view and the flood-fill palette with
// synthetic mouse and key events.
class FillTool : public PictrelShell {
protected:
    CPictrelView* Show(std::unique_ptr<RasterImage> img)
    {
        // OpenDocumentFile with an empty path makes a new document. The image is set, the views
        // are told it changed, and Settle runs pending events, so the view returned is ready for
        // clicks.
        auto* doc = qobject_cast<CPictrelDoc*>(m_app->m_pDocTemplate->OpenDocumentFile(QString()));
        EXPECT_TRUE(doc);
        doc->SetImage(std::move(img));
        doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
        Settle();
        return doc->FirstPictrelView();
    }
    static void Click(CPictrelView* view, QPoint p)
    {
        // The press reports the left button as held. The release reports no buttons held, as a
        // real click does.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QCoreApplication::sendEvent(view->viewport(), &release);
    }
    // qobject_cast gives null if the frame's palette is not a CFloodFillDlg.
    CFloodFillDlg* Palette() const { return qobject_cast<CFloodFillDlg*>(Frame()->m_pFloodFillDlg); }
    // What the palette window shows: colour, tolerance, opacity, "select".
    std::tuple<QColor, QString, QString, bool> Shown() const
    {
        // The controls are used unchecked, so this must run only while the palette window exists.
        CFloodFillDlg* p = Palette();
        auto* swatch = FindControlAs<CFlatIconButton>(p, 1030);
        return {swatch->SwatchColor(), FindControlAs<QLineEdit>(p, 1000)->text(),
                FindControlAs<QLineEdit>(p, 1001)->text(), FindControlAs<QCheckBox>(p, 1002)->isChecked()};
    }
    static void PressKey(QWidget* w, int key)
    {
        // Only a press is sent, with no release, and the tests below show Escape and Return both
        // closing the palette on it.
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
    }
};

TEST_F(FillTool, PaletteShowsTheRememberedValuesNotWhatTheClickUses)
{
    Start();
    // An 8 x 6 24-bit picture. The first palette shows black, "0", "0" and select off.
    CPictrelView* view = Show(Ramp(8, 6, 24));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    EXPECT_EQ(doc->m_toolMode, TOOL_FLOOD_FILL);
    ASSERT_TRUE(Palette() && Palette()->IsWindowCreated());
    EXPECT_EQ(Shown(), std::make_tuple(QColor(0, 0, 0), QStringLiteral("0"), QStringLiteral("0"), false));

    // Whatever the palette says, the click paints white at full strength and selects.
    FindControlAs<QLineEdit>(Palette(), 1000)->setText(QStringLiteral("0"));
    // Tolerance "0" and opacity "10" are typed, yet the loop below finds red 255 in every pixel.
    // The whole picture is also selected, all in one undo step.
    FindControlAs<QLineEdit>(Palette(), 1001)->setText(QStringLiteral("10"));
    Click(view, {3, 2});
    RasterImage& img = *doc->m_pImage;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) ASSERT_EQ(img.PixelColorAt(x, y).rgbRed, 255) << x << "," << y;
    ASSERT_TRUE(img.HasSelection());
    EXPECT_EQ(img.SelectionAt(0, 0), 255);
    EXPECT_EQ(doc->m_nUndoLevel, 1);

    // Esc closes the palette; the next tool command makes it anew from the remembered values.
    PressKey(Palette(), Qt::Key_Escape);
    // Escape destroys the window. Reopening then shows white, 255, 255 and select on, the values
    // the click used, not what was typed.
    EXPECT_FALSE(Palette()->IsWindowCreated());
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    EXPECT_EQ(Shown(), std::make_tuple(QColor(255, 255, 255), QStringLiteral("255"), QStringLiteral("255"), true));

    // Another tool hides the palette at the next update pass.
    Frame()->SendCommand(ID_TOOL_MOVE);
    // QueryCommand runs the update pass. With the move tool current, the palette is hidden but not
    // destroyed.
    Frame()->QueryCommand(ID_TOOL_FLOOD_FILL);
    EXPECT_FALSE(Palette()->isVisible());

    // Remove Selection remembers "select" cleared.
    Frame()->SendCommand(ID_REMOVE_SELECTION);
    // The palette is reopened and closed with Return, so the check below reads a window made fresh
    // from the remembered values after Remove Selection.
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    PressKey(Palette(), Qt::Key_Return);
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    EXPECT_EQ(std::get<3>(Shown()), false);
}

TEST_F(FillTool, PaletteColourPickerAndBadTolerance)
{
    Start();
    Show(Ramp(4, 4, 24));
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    // The colour dialog opened by swatch 1030 is answered with (10, 20, 30) and accepted. Both
    // m_color and the swatch then show it.
    m_runner.dialogs.push_back([](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(10, 20, 30));
        return int(QDialog::Accepted);
    });
    FindControlAs<CFlatIconButton>(Palette(), 1030)->click();
    EXPECT_EQ(Palette()->m_color, MakeColorRef(10, 20, 30));
    EXPECT_EQ(std::get<0>(Shown()), QColor(10, 20, 30));
    // 300 is outside 0..255. Return shows the range message and still destroys the palette.
    FindControlAs<QLineEdit>(Palette(), 1000)->setText(QStringLiteral("300"));
    PressKey(Palette(), Qt::Key_Return);
    EXPECT_EQ(m_runner.messages.value(0), QStringLiteral("Please enter an integer between 0 and 255."));
    EXPECT_FALSE(Palette()->IsWindowCreated()) << "the palette closes all the same";
}

TEST_F(FillTool, RemoveSelectionFillsTheRegionOfTheBottomLeftPixel)
{
    // The rows differ only in whether column 0 or column 2 is selected next to column 1. In the
    // first row, the region of columns 0..1 holds the bottom-left pixel (0, 0). In the second, (0,
    // 0) is unselected, so no region is filled.
    struct Row {
        const char* what;
        bool bottomLeftSelected;
    } rows[] = {{"selected bottom-left: its region becomes white", true},
                {"unselected bottom-left: nothing changes", false}};
    for (const Row& r : rows) {
        Start();
        auto img = Ramp(6, 4, 24);
        img->SelectionAllocate();
        // Two selected regions: columns 0..1 and column 4, not connected.
        for (int y = 0; y < 4; ++y) {
            img->SelectionSetPixel(r.bottomLeftSelected ? 0 : 2, y, 255);
            img->SelectionSetPixel(1, y, 255);
            img->SelectionSetPixel(4, y, 255);
        }
        // The bounds are recomputed once, after the per-pixel writes and before the copy, so the
        // copy and the shown image carry the same selection.
        img->SelectionRecomputeBounds();
        const RasterImage before(*img);
        CPictrelView* view = Show(std::move(img));
        CPictrelDoc* doc = view->GetDocument();
        ASSERT_TRUE(Frame()->QueryCommand(ID_REMOVE_SELECTION).IsEnabled()) << r.what;
        Frame()->SendCommand(ID_REMOVE_SELECTION);
        const RasterImage& after = *doc->m_pImage;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Only columns 0 and 1 in the first row turn white. Column 4 is selected too but
                // not joined to (0, 0), so it keeps its colour.
                const bool erased = r.bottomLeftSelected && x <= 1;
                const RgbQuad c = after.PixelColorAt(x, y);
                const RgbQuad b = before.PixelColorAt(x, y);
                if (erased) EXPECT_EQ(MakeColorRef(c.rgbRed, c.rgbGreen, c.rgbBlue), 0xFFFFFFu) << r.what;
                else EXPECT_EQ(RgbQuadToColorRef(c), RgbQuadToColorRef(b)) << r.what << " " << x << "," << y;
            }
        EXPECT_TRUE(after.HasSelection()) << "the selection stays";
        // The erased pixels come back with Undo.
        Frame()->SendCommand(ID_EDIT_UNDO);
        // This check fails only if Remove Selection is still enabled after Undo while no selection
        // is left.
        EXPECT_EQ(RgbQuadToColorRef(doc->m_pImage->PixelColorAt(0, 0)), RgbQuadToColorRef(before.PixelColorAt(0, 0)));
        EXPECT_FALSE(Frame()->QueryCommand(ID_REMOVE_SELECTION).IsEnabled() && !doc->m_pImage->HasSelection());
        // Each row needs a fresh editor, so the fixture is torn down and set up by hand between
        // rows, and Start runs again at the top.
        TearDown();
        SetUp();
    }
}

TEST_F(FillTool, FillClickOutsideTheSelectionChangesNothingButTakesAStep)
{
    Start();
    auto img = Ramp(6, 4, 24);
    img->SelectionAllocate();
    // Only pixel (5, 3) is selected. The click at view point (0, 3) lands away from it, so no
    // pixel changes, yet an undo step is still recorded.
    img->SelectionSetPixel(5, 3, 255);
    img->SelectionRecomputeBounds();
    const RasterImage before(*img);
    CPictrelView* view = Show(std::move(img));
    CPictrelDoc* doc = view->GetDocument();
    Frame()->SendCommand(ID_TOOL_FLOOD_FILL);
    Click(view, {0, 3});
    EXPECT_EQ(RgbQuadToColorRef(doc->m_pImage->PixelColorAt(0, 0)), RgbQuadToColorRef(before.PixelColorAt(0, 0)));
    EXPECT_EQ(doc->m_nUndoLevel, 1);
}

TEST_F(FillTool, TextDialogKeepsTheSliderRules)
{
    Start();
    TextBoxParams params{};
    InitTextBoxParams(&params);
    // 0.29f is stored as slightly less than 0.29. Truncating the percentage gives slider 28, and
    // rounding it gives the label 29%.
    params.opacity = 0.29f;
    params.opaque = 0;
    params.align = 2;
    CPlaceTextDlg dlg;
    dlg.m_params = params;
    m_runner.dialogs.push_back([](QDialog& d) {
        auto* slider = FindControlAs<QSlider>(&d, 1023);
        EXPECT_EQ(slider->value(), 28) << "truncated";
        EXPECT_EQ(FindControlAs<QLabel>(&d, 1025)->text(), QStringLiteral("29%")) << "rounded";
        // Control 1022 opens enabled even though opaque is 0. Only toggling 1002 off disables it,
        // as the clicks below show.
        EXPECT_TRUE(FindControlAs<QWidget>(&d, 1022)->isEnabled()) << "enabled whatever opaque says";
        EXPECT_TRUE(FindControlAs<QRadioButton>(&d, 1005)->isChecked());
        EXPECT_EQ(FindControlAs<QTextEdit>(&d, 1000)->toPlainText(), QStringLiteral("Sample Text"));
        // A key press moves the thumb but not the record; a drag does.
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // triggerAction moves the thumb without emitting sliderMoved, so opacity keeps 0.29f. The
        // sliderMoved(37) emitted on 1024 is what sets roundradius to 37.
        EXPECT_EQ(static_cast<CPlaceTextDlg&>(d).m_params.opacity, 0.29f);
        emit FindControlAs<QSlider>(&d, 1024)->sliderMoved(37);
        FindControlAs<QTextEdit>(&d, 1000)->setPlainText(QStringLiteral("two\nlines"));
        // Two clicks on 1002 bring it back to its starting state, so opaque still reads 0 after
        // OK.
        FindControlAs<QCheckBox>(&d, 1002)->click();
        EXPECT_TRUE(FindControlAs<QWidget>(&d, 1022)->isEnabled());
        FindControlAs<QCheckBox>(&d, 1002)->click();
        EXPECT_FALSE(FindControlAs<QWidget>(&d, 1022)->isEnabled());
        FindControlAs<QPushButton>(&d, 1)->click();
        return d.result();
    });
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_params.opacity, 0.29f);
    EXPECT_EQ(dlg.m_params.roundradius, 37);
    EXPECT_EQ(dlg.m_params.opaque, 0);
    // The single LF typed is stored as CR LF in the record.
    EXPECT_EQ(QString::fromStdU16String(dlg.m_params.text), QStringLiteral("two\r\nlines"));

    // Dragging the opacity thumb to 29 stores 0.29 in single precision.
    CPlaceTextDlg again;
    again.m_params = params;
    m_runner.dialogs.push_back([](QDialog& d) {
        emit FindControlAs<QSlider>(&d, 1023)->sliderMoved(29);
        EXPECT_EQ(FindControlAs<QLabel>(&d, 1025)->text(), QStringLiteral("29%"));
        FindControlAs<QPushButton>(&d, 1)->click();
        return d.result();
    });
    again.DoModal();
    EXPECT_EQ(again.m_params.opacity, 0.29f);
}

TEST_F(FillTool, TextDialogButtonsCarryTheirOwnIcons)
{
    Start();
    CPlaceTextDlg dlg;
    // The icons are rendered to 16 x 15 images so that two icons can be compared pixel by pixel.
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 15).toImage(); };
    const struct {
        int control;
        CommandId icon;
    } rows[] = {{1, IDI_TEXT_OK}, {2, IDI_TEXT_CANCEL}, {3, IDI_OK}, {1021, IDI_ACTION}, {1022, IDI_ACTION}};
    for (const auto& r : rows) {
        auto* button = FindControlAs<QPushButton>(&dlg, r.control);
        ASSERT_TRUE(button) << r.control;
        EXPECT_EQ(picture(button->icon()), picture(DialogIcon(r.icon))) << r.control << " carries icon " << r.icon;
    }
    // 152 and 153 are pictures of their own, not the other dialogs' OK (155) and Cancel (154).
    EXPECT_FALSE(picture(DialogIcon(IDI_TEXT_OK)).isNull());
    // The isNull check stops the two inequality checks from passing merely because a picture
    // failed to load.
    EXPECT_NE(picture(DialogIcon(IDI_TEXT_OK)), picture(DialogIcon(IDI_OK)));
    EXPECT_NE(picture(DialogIcon(IDI_TEXT_CANCEL)), picture(DialogIcon(IDI_CANCEL)));
}

TEST_F(FillTool, TextDialogCountsTheCharactersAsTyped)
{
    Start();
    // 4095 typed characters fit whatever they are: line breaks (kept as CR LF in the record)
    // and characters beyond the 16-bit plane (two units each) count once; one more is refused.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char* what;
        QString typed;
        QString stored;  // empty: refused
    };
    // The 2048-line case types 4095 characters, 2047 pairs plus a final x. It stores 2047 * 3 + 1
    // = 6142 units and is still accepted, because typed characters are counted. 4096 of anything
    // is refused with the message.
    const Case cases[] = {
        {"4095 letters", QString(4095, QLatin1Char('b')), QString(4095, QLatin1Char('b'))},
        {"4096 letters", QString(4096, QLatin1Char('a')), QString()},
        {"2048 lines of one letter", QString(QStringLiteral("x\n")).repeated(2047) + QStringLiteral("x"),
         QString(QStringLiteral("x\r\n")).repeated(2047) + QStringLiteral("x")},
        {"4095 line breaks", QString(4095, QLatin1Char('\n')), QString(QStringLiteral("\r\n")).repeated(4095)},
        {"4096 line breaks", QString(4096, QLatin1Char('\n')), QString()},
        {"4095 characters beyond the 16-bit plane", emoji.repeated(4095), emoji.repeated(4095)},
    };
    for (const Case& c : cases) {
        // Messages are cleared per case so each check sees only its own.
        m_runner.messages.clear();
        CPlaceTextDlg dlg;
        InitTextBoxParams(&dlg.m_params);
        m_runner.dialogs.push_back([&](QDialog& d) {
            FindControlAs<QTextEdit>(&d, 1000)->setPlainText(c.typed);
            FindControlAs<QPushButton>(&d, 1)->click();
            // A refused OK leaves the dialog open, so Cancel is clicked to end DoModal with
            // Rejected.
            if (d.result() != QDialog::Accepted) FindControlAs<QPushButton>(&d, 2)->click();
            return d.result();
        });
        const bool accepted = dlg.DoModal() == QDialog::Accepted;
        EXPECT_EQ(accepted, !c.stored.isEmpty()) << c.what;
        if (accepted) {
            EXPECT_TRUE(m_runner.messages.isEmpty()) << c.what;
            EXPECT_EQ(QString::fromStdU16String(dlg.m_params.text), c.stored) << c.what;
        } else {
            EXPECT_EQ(m_runner.messages,
                      QStringList{QStringLiteral("The text is too long: at most 4095 characters fit.")})
                << c.what;
        }
    }
}

TEST_F(FillTool, TextCommandWithoutAnImageDoesNothing)
{
    Start();
    m_app->m_pDocTemplate->OpenDocumentFile(QString());
    // The text tool stays enabled on an imageless document. Sending it opens no dialog and leaves
    // the tool mode at TOOL_MOVE.
    EXPECT_TRUE(Frame()->QueryCommand(ID_TOOL_TEXT).IsEnabled()) << "never disabled";
    Frame()->SendCommand(ID_TOOL_TEXT);
    EXPECT_TRUE(m_runner.dialogTitles.isEmpty()) << "no dialog without an image";
    EXPECT_EQ(ActiveDoc()->m_toolMode, TOOL_MOVE);
}

}  // namespace
