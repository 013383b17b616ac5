// flat_icon_button.cpp: CFlatIconButton.
#include "editor/framework/flat_icon_button.h"

#include <QPainter>
#include <QPixmap>

// Both constructors make the button flat.
CFlatIconButton::CFlatIconButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

CFlatIconButton::CFlatIconButton(const QString& text, QWidget* parent) : QPushButton(text, parent) { setFlat(true); }

void CFlatIconButton::SetIconResource(const QIcon& icon, int, int cx, int cy)
{
    setIcon(icon);
    // A size of zero or below falls back to the 16 x 15 default.
    setIconSize(QSize(cx > 0 ? cx : 16, cy > 0 ? cy : 15));
}

void CFlatIconButton::SetSwatchColor(const QColor& color)
{
    m_swatch = color;
    QPixmap swatch(16, 15);
    swatch.fill(color);
    QPainter p(&swatch);
    p.setPen(QColor(64, 64, 64));
    // With the 1-pixel pen, a 15 x 14 rectangle covers the outermost pixels of the 16 x 15 pixmap,
    // which frames the colour.
    p.drawRect(0, 0, 15, 14);
    p.end();
    setIcon(QIcon(swatch));
    setIconSize(QSize(16, 15));
}
