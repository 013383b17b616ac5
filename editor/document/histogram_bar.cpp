// histogram_bar.cpp: CHistogramBar.
#include "editor/document/histogram_bar.h"

#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/framework/flat_icon_button.h"
#include "kit/histogram.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

// The minimum width of 276 holds the grid's fixed x range of 8 to 268. The toggles are built here,
// so OnCommand and paintEvent always find their members set.
CHistogramBar::CHistogramBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("154"));
    setMinimumSize(276, 160);
    resize(276, 200);
    CreateChannelButtons();
}

void CHistogramBar::CreateChannelButtons()
{
    // A second call returns here, so the widget never gets a second layout or a second set of
    // toggles.
    if (m_bButtonsCreated) return;
    // The toggles sit side by side above the grid: 49 x 27 each from (10, 8), one apart.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 8, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    column->addLayout(row);
    column->addStretch(1);
    // Each entry ties a toggle to the member the loop fills through its pointer, and to its text,
    // marked for translation but stored untranslated, and its icon's resource name.
    const struct {
        CFlatIconButton** button;
        const char* text;
        const char* icon;
    } toggles[] = {{&m_btnRed, QT_TRANSLATE_NOOP("CHistogramBar", "R"), "cancel"},
                   {&m_btnGreen, QT_TRANSLATE_NOOP("CHistogramBar", "G"), "ok"},
                   {&m_btnBlue, QT_TRANSLATE_NOOP("CHistogramBar", "B"), "action"},
                   {&m_btnGray, QT_TRANSLATE_NOOP("CHistogramBar", "gray"), "app"}};
    for (const auto& t : toggles) {
        // The label is translated; the object name keeps the English text.
        auto* b = new CFlatIconButton(QCoreApplication::translate("CHistogramBar", t.text), this);
        b->setObjectName(QString::fromLatin1(t.text));
        b->setCheckable(true);  // a toggle: a click or the space bar flips it
        b->setFixedSize(49, 27);
        b->SetIconResource(QIcon(QStringLiteral(":/pictrel/icons/%1.png").arg(QLatin1String(t.icon))), 256, 0, 0);
        // Starting checked agrees with the flags set to 1 below, so the first paint matches the
        // toggles before any click.
        b->setChecked(true);
        b->setEnabled(true);
        row->addWidget(b);
        // Every toggle and the check box share one handler, because OnCommand re-reads all of
        // their states rather than the one clicked.
        connect(b, &QPushButton::clicked, this, [this] { OnCommand(); });
        *t.button = b;
    }
    m_checkLog = new QCheckBox(QCoreApplication::translate("CHistogramBar", "log"), this);
    m_checkLog->setObjectName(QStringLiteral("1006"));
    m_checkLog->setChecked(true);
    row->addWidget(m_checkLog);
    row->addStretch(1);
    connect(m_checkLog, &QCheckBox::clicked, this, [this] { OnCommand(); });
    // The flags are set directly rather than through OnCommand, which would also schedule a
    // repaint during construction.
    m_bShowRed = m_bShowGreen = m_bShowBlue = m_bShowGray = 1;
    m_bLogScale = 1;
    m_bButtonsCreated = true;
}

// Copies the widget states into the plain flags that paintEvent reads, so painting never queries
// the widgets; update() only schedules the repaint.
void CHistogramBar::OnCommand()
{
    m_bShowRed = m_btnRed->isChecked();
    m_bShowGreen = m_btnGreen->isChecked();
    m_bShowBlue = m_btnBlue->isChecked();
    m_bShowGray = m_btnGray->isChecked();
    m_bLogScale = m_checkLog->isChecked();
    update();
}

// Example with height 200: base 190, a 150. Linear, largest 1000, count 500: k 0.15, y = 190 - 75
// = 115, and count 1000 lands on 40. Log, largest 999: k = 150 / 3 = 50, count 9 gives 190 - 50 =
// 140. A largest of 0 or less puts every point on the base line.
int CHistogramBar::CurveY(int32_t count, int32_t largest, int height, bool logScale)
{
    // Note 2.
    const int base = height - 10;
    const float a = float(height - 50);
    if (largest <= 0) return base;
    if (logScale) {
        const float k = a / float(std::log10(double(largest) + 1.0));
        return int(float(base) - float(std::log10(double(count) + 1.0)) * k);
    }
    const float k = a / float(largest);
    return int(float(base) - float(count) * k);
}

void CHistogramBar::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    CPictrelApp* app = theApp();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    auto* doc = frame ? qobject_cast<CPictrelDoc*>(frame->GetActiveDocument()) : nullptr;
    const int h = height();

    // The dotted grid and the frame.
    dc.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    // Vertical lines at 41, 73 … 233, 32 apart; with curves drawn at x = 10 + i they mark levels
    // 31, 63 … 223.
    for (int x = 41; x <= 233; x += 32) dc.drawLine(x, 40, x, h - 6);
    if (h > 40) {
        // Ten horizontal steps over the height above 40: at h = 200, d is 16 and lines fall at s =
        // 0, 16 … 144.
        const int d = (h - 40) / 10;
        for (int s = 0; s < h - 40; s += d) {
            dc.drawLine(8, h - 9 - s, 268, h - 9 - s);
            // For h from 41 to 49, d is 0 and s would never advance, so only the first line is
            // drawn.
            if (d == 0) break;
        }
    }
    dc.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::SolidLine));
    const QPoint frameLine[] = {{9, 38}, {9, h - 9}, {266, h - 9}, {266, 38}};
    // Three sides only: down the left, along the bottom and up the right, leaving the top open
    // under the toggles.
    dc.drawPolyline(frameLine, 4);

    // Returning after the grid means the panel without an image, or with a busy document, still
    // shows its empty grid.
    if (!doc || !doc->m_pImage || doc->IsBusy()) return;  // note 3
    // 0 marks counts not yet made. When counting itself returns 0, no repaint is asked for, which
    // keeps paints from chaining; the next paint from any other cause counts again.
    if (doc->m_nHistogramMax == 0) {
        // Note 1: count now, draw at the next paint.
        doc->m_nHistogramMax = ComputeHistogram(*doc->m_pImage, doc->m_histRed, doc->m_histGreen, doc->m_histBlue,
                                                doc->m_histGray, 0);
        if (doc->m_nHistogramMax != 0) update();
        return;
    }
    const struct {
        int32_t show;
        const int32_t* counts;
        QColor colour;
    } curves[] = {{m_bShowRed, doc->m_histRed, QColor(222, 0, 0)},
                  {m_bShowGreen, doc->m_histGreen, QColor(0, 222, 0)},
                  {m_bShowBlue, doc->m_histBlue, QColor(0, 0, 222)},
                  {m_bShowGray, doc->m_histGray, QColor(64, 64, 64)}};
    for (const auto& c : curves) {
        if (!c.show) continue;
        dc.setPen(QPen(c.colour, 1, Qt::SolidLine));
        QPoint points[256];
        // Level 0 goes to x = 10 and level 255 to 265, just inside the frame's sides at 9 and 266.
        for (int i = 0; i < 256; ++i) points[i] = QPoint(10 + i, CurveY(c.counts[i], doc->m_nHistogramMax, h, m_bLogScale));
        dc.drawPolyline(points, 256);
    }
}
