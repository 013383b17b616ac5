// logo_client.cpp: CLogoClientWnd.
#include "editor/app/logo_client.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

CLogoClientWnd::CLogoClientWnd(QWidget* parent) : QMdiArea(parent)
{
    // Note 2.
    m_fontText = QFont(QStringLiteral("华文彩云"));
    m_fontText.setItalic(true);
    m_fontText.setWeight(QFont::Normal);
    m_fontText.setFixedPitch(true);
    m_fontText.setStyleHint(QFont::Serif, QFont::PreferMatch);
    int pixels = 35;
    m_fontText.setPixelSize(pixels);
    // 35 is the cell height (ascent plus descent), not the em size.
    while (pixels > 8 && QFontMetrics(m_fontText).height() > 35) m_fontText.setPixelSize(--pixels);
    m_strText = tr("Talvery Co. ");
    setBackground(Qt::NoBrush);
}

void CLogoClientWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    QRect rect = viewport()->rect();
    painter.setBrushOrigin(0, 0);
    painter.fillRect(rect, palette().color(QPalette::Dark));
    const int w = QFontMetrics(viewport()->font()).averageCharWidth();
    painter.setFont(m_fontText);
    const int flags = Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine;
    // Note 3.
    painter.setPen(Qt::black);
    painter.drawText(rect, flags, m_strText);
    rect.setLeft(rect.left() + (-3 * w) / 5);
    painter.setPen(Qt::white);
    painter.drawText(rect, flags, m_strText);
    rect.setLeft(rect.left() + w / 5);
    painter.setPen(palette().color(QPalette::Button));
    painter.drawText(rect, flags, m_strText);
}

void CLogoClientWnd::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    const QSize s = viewport()->size();
    if (m_cxLast == 0 && m_cyLast == 0) {
        m_cxLast = s.width();
        m_cyLast = s.height();
        return;
    }
    if (s.width() != m_cxLast || s.height() != m_cyLast) {
        m_cxLast = s.width();
        m_cyLast = s.height();
        viewport()->update();  // note 4
    }
}
