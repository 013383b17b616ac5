// dlg_options.h: COptionsDlg (dialog 145 "Options"), the JPEG quality, the resolution and the
// codec option words, and the EXIF listing of the JPEG file a document was opened from.
//
//   COptionsDlg   the members the callers fill and read; OnInitDialog shows the words as radio
//                 buttons, OnOK rebuilds the words from them
//   ExifListing   the text of the "Exif" button's message box for one EXIF record
//
// Option words (one unsigned word per format id, read by the kit's encoders and RAW decoder):
//  TIFF  the Compression tag to write: 1 none, 2 CCITT RLE, 3/4 fax, 5 LZW, 7 JPEG,
//        32773 PackBits; 0 (and anything else) lets the encoder choose
//  GIF   0 LZW, 1 uncompressed, 2 RLE
//  JPEG  0x08 optimized tables, 0x10 progressive, 0x1000 4:2:2, 0x2000 4:4:4 (else 4:1:1)
//  PNG   bit 0 interlaced; bits 1..3 the level: 2 none, 4 best speed, 6 best compression,
//        8 default
//  RAW   0 linear, 1 VNG, 2 PPG, 3 AHD
//
// Notes:
//  1. Showing: TIFF 3 and 4 both show "Fax"; a PNG level field (word >> 1) of 1, 2, 3 shows
//     "No compression", "Best speed", "Best compression", anything else "Default"; JPEG
//     4:4:4 wins over 4:2:2 when both bits are set; words the radios cannot show show the
//     group's default.
//  2. Collecting (before the edits are validated): each word is rebuilt from the radios, so
//     bits that no control shows are dropped ("Fax" gives 4, PNG "Default" gives level 8).
//     When an edit then fails validation the rebuilt words stay in the members but nothing
//     outside the dialog has changed.
//  3. Edits: 1000 quality, a number 0 to 100; 1001 X resolution, an integer 0 to 10000;
//     1002 Y resolution, an unsigned integer 0 to 10000.
//  4. The Exif button is enabled only for a record whose file held EXIF data. The Chinese
//     user interfaces do not show it at all (per-language resource data below).
#pragma once

#include "editor/framework/data_exchange.h"
#include "editor/dialogs/dlg_kit.h"
#include "kit/raster_types.h"

#include <cstdint>

class RasterImageJPG;

class COptionsDlg : public CDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(QWidget* parent = nullptr);

    uint32_t m_dwTiffOptions = 0;
    uint32_t m_dwGifOptions = 0;
    uint32_t m_dwJpegOptions = 0;
    uint32_t m_dwPngOptions = 0;
    uint32_t m_dwRawOptions = 0;
    const RasterImageJPG* m_pExifHolder = nullptr;  // not owned
    float m_fJpegQuality = 0.0f;
    int32_t m_nXDpi = 0;
    uint32_t m_dwYDpi = 0;

    void OnOK() override;
    void OnExif();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    dlgkit::OkCancelButtons m_buttons;
    CFlatIconButton* m_btnExif = nullptr;
};

// The EXIF listing, line by line in its fixed order (see dlg_options.cpp).
QString ExifListing(const ExifInfo& exif);
