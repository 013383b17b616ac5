// dlg_custom_filter.h: CCustomFilterDlg (dialog 170 "Custom Filter"): a 3 x 3 or 5 x 5
// integer kernel with divisor and bias, nine presets, and kernel files (kernel_files.h).
//
// Notes:
//  1. Cell k of every kernel array is row k / 5, column k mod 5 (row 0 at the top); the edits
//     are 1048, 1005 .. 1028 row by row. The inner 3 x 3 is rows and columns 1 to 3.
//  2. "&3 x 3" disables the 16 outer edits, which keep their values (and are saved and handed
//     back with the grid); "&5 x 5" enables all 25.
//  3. A preset sets size, divisor, bias and all 25 cells (a 3 x 3 preset zeroes the outer
//     ring); what was typed before is overwritten unread.
//  4. Loading: a file not starting with the magic shows "Unknown contents!" and changes
//     nothing; a short file changes only the fields it holds; a size other than 5 selects
//     3 x 3. The preset selection is cleared. Saving validates the fields first and writes
//     nothing when one fails. Files that cannot be opened or created end the action silently.
//  5. Every field takes any signed integer.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <cstdint>

class CCustomFilterDlg : public CDialog {
    Q_OBJECT
public:
    explicit CCustomFilterDlg(QWidget* parent = nullptr);

    int32_t m_nCells[25] = {};
    int32_t m_nBias = 0;
    int32_t m_nDivisor = 1;
    int32_t m_nKernelSize = 5;
    int32_t m_nKernel[25] = {};

    void OnOK() override;
    void OnKernel3x3();
    void OnKernel5x5();
    void OnKernelLoad();
    void OnKernelSave();
    void OnPresetSelChange();

    // The edit of cell k (note 1).
    static int CellId(int k) { return k == 0 ? 1048 : 1004 + k; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void ShowSize();

    QComboBox* m_presets = nullptr;
    dlgkit::OkCancelButtons m_buttons;
    CFlatIconButton* m_btnLoad = nullptr;
    CFlatIconButton* m_btnSave = nullptr;
};
