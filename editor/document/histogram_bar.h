// histogram_bar.h: CHistogramBar, the histogram panel of the main frame.
//
//   CHistogramBar   the red, green, blue and grey histograms of the active document's image
//                   as four curves over a dotted grid, linear or logarithmic; toggles "R",
//                   "G", "B", "gray" choose the curves and "log" (1006) the scale
//   CreateChannelButtons  the four toggles, once, all on; "log" on
//   CurveY          where a count lands: base - count x k (or log10(count + 1) x k)
//
// Notes:
//  1. The panel draws the document's histograms (m_histRed .. m_histGray, m_nHistogramMax).
//     When m_nHistogramMax is 0 it computes them (the selected pixels only) and repaints,
//     drawing no curve in that pass.
//  2. All curves share one scale: the largest count over the four arrays reaches y = 40, a
//     count of 0 lies on y = H - 10 (H the panel's height); k = (H - 50) / largest, or
//     (H - 50) / log10(largest + 1), in single precision, y truncated.
//  3. While a command's worker owns the image the panel neither reads nor counts it: it draws
//     the grid, and the curves once the worker is done.
#pragma once

#include <QWidget>

#include <cstdint>

class CFlatIconButton;
class QCheckBox;

class CHistogramBar : public QWidget {
    Q_OBJECT
public:
    explicit CHistogramBar(QWidget* parent = nullptr);

    void CreateChannelButtons();
    // Re-reads the toggles and the scale and repaints (every click on the panel ends here).
    void OnCommand();
    static int CurveY(int32_t count, int32_t largest, int height, bool logScale);

    CFlatIconButton* m_btnRed = nullptr;
    CFlatIconButton* m_btnGreen = nullptr;
    CFlatIconButton* m_btnBlue = nullptr;
    CFlatIconButton* m_btnGray = nullptr;
    QCheckBox* m_checkLog = nullptr;
    int32_t m_bShowRed = 0, m_bShowGreen = 0, m_bShowBlue = 0, m_bShowGray = 0;
    int32_t m_bLogScale = 0;
    bool m_bButtonsCreated = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};
