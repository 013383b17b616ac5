// dlg_palette.h: CPaletteDlg (dialog 158 "Palette"), the editor of a 1-, 4- or 8-bit image's
// palette: a grid of swatches with a read-out of the entry under the mouse, a colour or alpha
// edit by double-click, palette files (palette_files.h) and the way OK applies the palette.
//
// Notes:
//  1. Swatch i lies in column i mod m_nColumns, row i div m_nColumns, its rectangle at
//     (m_nLeft + column x (m_nGap + m_nCellWidth), m_nTop + row x (m_nGap + m_nCellHeight)),
//     m_nCellWidth x m_nCellHeight, in the swatch area's coordinates. The gap after a swatch
//     belongs to it in the hit test; a point left of or above the first swatch, right of the
//     last column or past the last entry hits nothing.
//  2. A double-click edits the entry's colour, or with "Edit alpha component" its alpha
//     (the chooser starts at the grey of the alpha and the red component of the chosen colour
//     becomes the alpha); the entry becomes the selected one (heavier frame).
//  3. Loading changes only the dialog's copy: "Unknown contents!" for a file that is neither
//     RIFF nor JASC, "Too much colors!" for more than 256 entries (nothing changes), and
//     "Warning: numcolors doesn't match" when the count differs from the palette's size
//     (then the smaller number of entries is read). Saving writes the copy as a RIFF palette.
//     Files that cannot be opened or created end the action silently.
//  4. Load mode after OK: 1 "Maintain indexes", 2 "Nearest color matching", 3 "Error
//     diffusion dithering".
#pragma once

#include "editor/dialogs/dlg_kit.h"
#include "kit/raster_types.h"

#include <QLabel>
#include <QRect>

#include <cstdint>

class CPaletteDlg;

// The area the swatches are drawn in (the dialog's client area for the geometry of note 1).
class CPaletteSwatches : public QWidget {
public:
    explicit CPaletteSwatches(CPaletteDlg& dlg, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CPaletteDlg& m_dlg;
};

class CPaletteDlg : public CDialog {
    Q_OBJECT
public:
    explicit CPaletteDlg(QWidget* parent = nullptr);

    int32_t m_nSelectedEntry = -1;
    int32_t m_nLoadMode = 1;
    int32_t m_bModified = 0;
    int32_t m_nGap = 1;
    int32_t m_nCellHeight = 11;
    int32_t m_nCellWidth = 11;
    int32_t m_nTop = 14;
    int32_t m_nLeft = 14;
    int32_t m_nColumns = 16;
    int32_t m_nRows = 16;
    int32_t m_nColors = 0;
    RgbQuad m_palette[256] = {};
    int32_t m_bEditAlpha = 0;

    void OnOK() override;
    void OnEditAlpha();
    void OnPaletteLoad();
    void OnPaletteSave();
    // Mouse handling at a point of the swatch area.
    void OnMouseMove(QPoint point);
    void OnEditPaletteEntry(QPoint point);

    // Note 1.
    bool SwatchRect(int index, QRect& rect) const;
    int SwatchIndexAt(int row, int column) const;
    int HitTest(QPoint point) const;
    void DrawSwatch(QPainter& painter, int index) const;

    QLabel* Readout() const { return m_readout; }
    CPaletteSwatches* Swatches() const { return m_swatches; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CPaletteSwatches* m_swatches = nullptr;
    QLabel* m_readout = nullptr;
    dlgkit::OkCancelButtons m_buttons;
    CFlatIconButton* m_btnLoad = nullptr;
    CFlatIconButton* m_btnSave = nullptr;
};
