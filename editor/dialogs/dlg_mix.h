// dlg_mix.h: CMixDlg (dialog 165 "Mix"): destination and source documents, the mix
// operation, the source's offset and whether alpha is mixed, with a small preview.
//
// Notes:
//  1. "Src :" (1028) and "Dst :" (1027) list every open document (with or without an image)
//     in creation order; the source starts on the first, the destination on the second when
//     there are two or more. "OpType :" (1029) lists the kit's operations with their codes
//     as item data, starting on "OpAvg".
//  2. The preview mixes thumbnails of both images scaled by 200 / the larger side of the
//     destination (at most 1), nearest pixel; the offsets are scaled alike and cut to whole
//     numbers. With "Mix alpha channel" the preview is flattened onto white.
//  3. A document without an image, or one whose own command is still running (its image
//     belongs to its worker), gives no new thumbnails: the preview mixes the previous ones.
//  4. "Refresh Preview" and every list change read the fields first; an offset that is not
//     an integer shows the standard message and the preview uses the values stored so far.
//  5. Nothing is remembered between uses.
#pragma once

#include "editor/dialogs/dlg_kit.h"
#include "kit/raster_image.h"

#include <QImage>
#include <QLabel>
#include <QList>

#include <cstdint>

class CPictrelDoc;

class CMixDlg : public CDialog {
    Q_OBJECT
public:
    explicit CMixDlg(const QList<CPictrelDoc*>& documents, QWidget* parent = nullptr);

    CPictrelDoc* m_pSrcDoc = nullptr;
    CPictrelDoc* m_pDstDoc = nullptr;
    int32_t m_nOpType = 0;
    int32_t m_nXOffset = 0;
    int32_t m_nYOffset = 0;
    int32_t m_bMixAlpha = 0;
    QImage m_previewBitmap;       // the picture shown in 1031
    float m_fPreviewScale = 1.0f;
    RasterImage m_srcThumb;
    RasterImage m_dstThumb;

    void OnOK() override;
    void OnRefreshPreview();
    void RefreshPreview();
    void MakePreviewThumbnails(RasterImage* source, RasterImage* destination);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    QList<CPictrelDoc*> m_documents;
    QComboBox* m_dst = nullptr;
    QComboBox* m_src = nullptr;
    QComboBox* m_op = nullptr;
    QLabel* m_picture = nullptr;
    dlgkit::OkCancelButtons m_buttons;
};
