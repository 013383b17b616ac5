// dlg_combine.h: CCombineDlg (dialog 159 "Combine"): the three channel sources, the alpha
// source, what to take from each, and the colour space they are read in.
//
// Notes:
//  1. The source lists (1010, 1011, 1012, 1013) hold every open document in creation order,
//     each item carrying its document; the alpha list starts with "(None)" (no document).
//     The first document is preselected for the three channels, "(None)" for alpha.
//  2. Kinds (1014, 1018, 1019 for the channels, 1020 for alpha): 0 "gray", 1 "red",
//     2 "green", 3 "blue"; preselected red, green, blue and gray. Colour space (1015):
//     0 "RGB", 1 "HSL", 2 "YUV", 3 "YIQ", 4 "XYZ", preselected "RGB".
//  3. Nothing is remembered between uses.
#pragma once

#include "editor/dialogs/dlg_kit.h"

#include <QList>

#include <cstdint>

class CPictrelDoc;

class CCombineDlg : public CDialog {
    Q_OBJECT
public:
    explicit CCombineDlg(const QList<CPictrelDoc*>& documents, QWidget* parent = nullptr);

    CPictrelDoc* m_pSourceDoc[4] = {};   // first, second, third channel, alpha (may be null)
    int32_t m_nChannelKind[4] = {};
    int32_t m_nColorSpace = 0;

    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    QList<CPictrelDoc*> m_documents;
    QComboBox* m_source[4] = {};   // 1010, 1011, 1012, 1013
    QComboBox* m_kind[4] = {};     // 1014, 1018, 1019, 1020
    QComboBox* m_colorSpace = nullptr;
    dlgkit::OkCancelButtons m_buttons;
};
