// logo_client.cpp: CLogoClientWnd.
#include "editor/app/logo_client.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QResizeEvent>

#include <cstdint>

namespace {

// Faces of the Courier design, the fixed-pitch roman every system carries under some name.
// Their free clones carry no classification in their OS/2 table (class 0, PANOSE "any").
const char* const kCourierDesigns[] = {"Courier New", "Courier", "Nimbus Mono PS", "Nimbus Mono L",
                                       "FreeMono",    "TeX Gyre Cursor", "Courier 10 Pitch"};

// Note 2: a face whose OS/2 table names it a serif design, by its IBM family class (1 to 5
// and 7 are the serif classes) or else by its PANOSE serif style (Latin text, 2 to 10 are
// serif styles; 11 to 13 the sans ones).
bool ClassifiedSerif(const QString& family)
{
    QFont probe(family);
    probe.setPixelSize(20);
    const QByteArray os2 = QRawFont::fromFont(probe).fontTable("OS/2");
    if (os2.size() < 34) return false;
    const auto byte = [&os2](int at) { return uint8_t(os2[at]); };
    const int familyClass = byte(30);
    if (familyClass != 0) return (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
    return byte(32) == 2 && byte(33) >= 2 && byte(33) <= 10;
}

// The family as fontconfig names it: Qt adds " [foundry]" where two foundries give one name.
QString PlainFamily(const QString& family)
{
    return family.section(QStringLiteral(" ["), 0, 0);
}

}  // namespace

QString CLogoClientWnd::ResolveTextFace(const QString& face)
{
    const QStringList installed = QFontDatabase::families();
    auto find = [&installed](const QString& name) {
        for (const QString& family : installed)
            if (PlainFamily(family) == name) return family;
        return QString();
    };
    if (const QString found = find(face); !found.isEmpty()) return found;
    // Note 2: pitch first, then the roman family.
    for (const char* design : kCourierDesigns) {
        const QString found = find(QString::fromLatin1(design));
        if (!found.isEmpty() && QFontDatabase::isFixedPitch(found)) return found;
    }
    QString anyFixed;
    for (const QString& family : installed) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family)) continue;
        if (ClassifiedSerif(family)) return family;
        if (anyFixed.isEmpty()) anyFixed = family;
    }
    return anyFixed.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : anyFixed;
}

CLogoClientWnd::CLogoClientWnd(QWidget* parent) : QMdiArea(parent)
{
    // Note 2.
    m_fontText = QFont(ResolveTextFace(QStringLiteral("华文彩云")));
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
