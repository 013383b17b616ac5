// logo_client.h: CLogoClientWnd, the MDI workspace that paints its own background.
//
// Notes:
//  1. The background is the button-shadow colour (QPalette::Dark) with the maker's text at
//     the bottom right: "Talvery Co. " in English, "Quorvant" in Chinese.
//  2. The text font asks for "华文彩云", 35 pixels cell height, italic, fixed pitch, roman
//     (serif) family. Where that face is missing, the face is chosen as a font mapper weighs
//     the other values, pitch before family: an installed fixed-pitch serif face (a Courier
//     design, or a face its OS/2 table classes as serif), else any fixed-pitch face.
//     fontconfig itself would answer the serif hint with a proportional face.
//  3. The text is drawn three times at the same place (black, white, then the button-face
//     colour, which is the one that shows), each time with the rectangle's left edge moved
//     by a fifth-multiple of the default font's average character width; being right-aligned
//     the text does not move.
//  4. A change of size repaints the whole workspace, so the text never leaves traces.
#pragma once

#include <QFont>
#include <QMdiArea>

class CLogoClientWnd : public QMdiArea {
    Q_OBJECT
public:
    explicit CLogoClientWnd(QWidget* parent = nullptr);

    const QString& Text() const { return m_strText; }
    const QFont& TextFont() const { return m_fontText; }
    // Note 2: face when it is installed, else the installed face that stands in for it.
    static QString ResolveTextFace(const QString& face);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_cxLast = 0;
    int m_cyLast = 0;
    QFont m_fontText;
    QString m_strText;
};
