// flat_icon_button.h: CFlatIconButton, the flat push button with an icon.
//
//   SetIconResource  the icon (OK 155, Cancel 154, other actions 156 in the editor)
//   SetSwatchColor   shows a colour swatch as the icon (colour pickers)
//   SetTooltipText   the tooltip
//
// Notes:
//  1. The button is flat (no bevel until hovered) and keeps its text beside the icon.
//  2. The swatch is a 16 x 15 square of the colour with a dark frame.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

class CFlatIconButton : public QPushButton {
    Q_OBJECT
public:
    explicit CFlatIconButton(QWidget* parent = nullptr);
    CFlatIconButton(const QString& text, QWidget* parent);

    // options, cx, cy follow the kit's call (256, 0, 0 in every dialog): 0 sizes mean 16 x 15.
    void SetIconResource(const QIcon& icon, int options = 256, int cx = 0, int cy = 0);
    void SetSwatchColor(const QColor& color);
    QColor SwatchColor() const { return m_swatch; }
    void SetTooltipText(const QString& text) { setToolTip(text); }

private:
    QColor m_swatch;
};
