// dlg_flood_fill.h: CFloodFillDlg, the flood-fill tool's small modeless palette.
//
//   CreateModeless  shows the palette with its current values (colour, tolerance, opacity,
//                   "select"); the object outlives its window
//   IsWindowCreated whether the window is up (created and not yet closed by Enter or Esc)
//   OnPickColor     the colour chooser for the swatch
//   OnOK / OnCancel Enter reads the fields (a bad one shows the standard message) and closes;
//                   Esc closes
//
// Notes:
//  1. The fill click paints white whatever the palette shows: its values are never read back
//     by the tool. The tool copies the remembered fill values into the palette only when it
//     creates the window.
//  2. Design ids as object names: swatch 1030, tolerance 1000, opacity 1001, "select" 1002.
#pragma once

#include "editor/framework/data_exchange.h"
#include "kit/raster_types.h"

class CFlatIconButton;

class CFloodFillDlg : public CDialog {
    Q_OBJECT
public:
    // owner non-null: the modeless use of the main frame.
    explicit CFloodFillDlg(QWidget* owner);

    void CreateModeless();
    bool IsWindowCreated() const { return m_bWindowCreated; }
    void OnPickColor();
    void OnOK() override;
    void OnCancel() override;

    QWidget* m_pOwner = nullptr;
    ColorRef m_color = 0;
    uint8_t m_nTolerance = 0;
    int m_bSelect = 0;
    uint8_t m_nOpacity = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DestroyWindow();
    CFlatIconButton* m_btnColor = nullptr;
    bool m_bWindowCreated = false;
};
