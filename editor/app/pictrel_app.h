// pictrel_app.h: CPictrelApp, Pictrel's application object.
//
//   CPictrelApp      start-up in its fixed order (InitInstance), the profile settings, the
//                    codec settings and text record that outlive documents, the untitled
//                    counter of generated images, Open (OnFileOpen) and Close All
//   theApp()         the one instance
//   CommandLineName  the arguments after the program name joined with blanks, as one name
//
// Notes:
//  1. Settings are read only at start (here, and the window rectangle by the main frame) and
//     written only when the main frame closes, so a crash keeps the previous values.
//  2. Values stored in single bytes keep only their low byte when read.
//  3. m_fJpegQuality = JpegQualityI + JpegQualityF x 0.001, in single precision.
//  4. The command line is taken as one file name; the document opening removes one pair of
//     enclosing double quotes, so two names given at once fail to open as one.
#pragma once

#include "editor/framework/language.h"
#include "editor/framework/win_app.h"
#include "imageops/text_box_params.h"
#include "editor/commands/data_extraction.h"

#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

class CMainFrame;
class CMultiDocTemplate;

class CPictrelApp : public CWinApp {
    Q_OBJECT
public:
    CPictrelApp(int& argc, char** argv);
    ~CPictrelApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    CMainFrame* MainFrame() const;
    Language GetLanguage() const { return m_language; }
    // Chooses the language and loads its translations (called by the constructor from the
    // locale; tests call it again before InitInstance).
    void SetLanguage(Language language);

    // Profile I/O of the settings (notes 1 to 3).
    void ReadSettings();
    void WriteSettings();

    void OnFileOpen();
    void OnCloseAll();
    // Options with no document active (cmd_options.cpp).
    void OnOptions();

    // ---- application-level commands (cmd_app.cpp) -------------------------------------
    void MapAppCommands();
    void OnAppAbout();
    void OnImageFromResource();
    void OnLoadJpegResource();
    void OnLoadIconResource();
    void OnLoadGifResource();
    void OnLoadPngResource();
    void OnLoadTifResource();
    void OnMultipageTif();
    void OnSaveAnimatedGif();
    void OnDownloadUrl();
    void OnCreateFromArray();
    void OnMultipageIco();
    void OnWebLinkHome();
    void OnWebLinkArticle();

    // Note 4.
    static QString CommandLineName(const QStringList& arguments);

    int m_nImageCounter = 1;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    int m_nDocType = 0;
    uint32_t m_cfRasterImage = 0;
    QString m_strRasterImageMime;
    float m_fJpegQuality = 90.0f;
    uint32_t m_dwJpegOptions = 0;
    uint32_t m_dwRawOptions = 0;
    TextBoxParams m_textBoxParams{};
    // The flood-fill tool's remembered values (black, 0, 0, 0 until the first fill click or
    // Remove Selection); the palette window starts from them.
    RgbQuad m_fillColor{};
    uint8_t m_fillTolerance = 0;
    uint8_t m_fillOpacity = 0;
    uint8_t m_fillSelect = 0;
    int m_nMenuStyle = 1;
    bool m_bStartMaximized = false;
    // The command line as the process got it (argv[1..]); tests may replace it.
    QStringList m_commandLine;

    // Remembered dialog parameters (for the run of the program; not in the profile).
    // Colorize and Gamma (cmd_colorize.cpp).
    uint8_t m_nColorizeMode = 0;         // 0 shift channels, 1 HSL tint, 2 solarize
    uint8_t m_nColorizeBlend = 50;       // per cent
    uint8_t m_nColorizeSaturation = 12;
    uint8_t m_nColorizeHue = 50;
    int32_t m_nShiftRed = 50;
    int32_t m_nShiftGreen = 0;
    int32_t m_nShiftBlue = -50;
    uint8_t m_nSolarizeLevel = 128;
    uint8_t m_bSolarizeLinked = 1;
    float m_fGamma = 1.23f;
    float m_fGammaRed = 0.9f;
    float m_fGammaGreen = 1.1f;
    float m_fGammaBlue = 1.2f;
    uint8_t m_bGammaIndependent = 0;
    // Custom filter (cmd_custom_filter.cpp): the last accepted grid row by row, its inner
    // 3 x 3, the size (3 or 5), the bias and the divisor (0: no division).
    int32_t m_customKernel5x5[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t m_customKernel3x3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t m_nCustomKernelSize = 3;
    int32_t m_nCustomBias = 0;
    int32_t m_nCustomDivisor = 9;
    // Data extraction (cmd_data_extraction.cpp).
    DataExtractionSettings m_dataExtraction;

    // ---- remembered parameters of the Image and Colors dialogs and Add Shadow ----------
    // (cmd_image.cpp, cmd_colors.cpp, cmd_shadow.cpp): defaults at start, not saved.
    float m_fRotateAngle = 12.345f;
    int32_t m_nRotateInterpolation = 1;
    int32_t m_nRotateOverflow = 0;
    uint8_t m_bRotateKeepSize = 1;
    uint8_t m_bResampleByFactor = 1;
    float m_fResampleFactor = 2.0f;
    uint32_t m_nResampleWidth = 100;
    uint32_t m_nResampleHeight = 100;
    uint8_t m_bResampleKeepRatio = 1;
    uint8_t m_nResampleInterpolation = 2;
    int32_t m_nSkewPivotX = 0;
    int32_t m_nSkewPivotY = 0;
    float m_fSkewX = 5.5f;
    float m_fSkewY = -5.0f;
    float m_fSkewSlopeX = 0.0f;  // set by the first OK
    float m_fSkewSlopeY = 0.0f;
    uint8_t m_bSkewInterpolate = 1;
    uint8_t m_bCanvasEnlargeSides = 0;
    int32_t m_nCanvasWidth = 800;
    int32_t m_nCanvasHeight = 600;
    int32_t m_nCanvasLeft = 20;
    int32_t m_nCanvasRight = 20;
    int32_t m_nCanvasTop = 10;
    int32_t m_nCanvasBottom = 10;
    uint8_t m_bCanvasCenterH = 1;
    uint8_t m_bCanvasCenterV = 1;
    uint8_t m_bCanvasKeepRatio = 0;
    uint8_t m_bCanvasUseImageBackground = 0;
    ColorRef m_crCanvasColor = 0xFFFFFF;
    uint8_t m_nDecBpp = 4;
    uint8_t m_bDecOptimized = 1;
    uint8_t m_bDecErrorDiffusion = 0;
    uint8_t m_bDecLimitColors = 0;
    int32_t m_nDecColorLimit = 256;
    uint8_t m_nIncBpp = 24;
    uint8_t m_nDitherMethod = 0;
    uint8_t m_byThresholdLevel = 128;
    uint8_t m_bThresholdPreserve = 0;
    int32_t m_nShadowOffsetX = -5;
    int32_t m_nShadowOffsetY = 5;
    uint8_t m_nShadowRadius = 7;
    ColorRef m_clrShadowColor = 0x000000;
    ColorRef m_clrShadowBackground = 0xFFFFFF;
    uint8_t m_nShadowIntensity = 128;
    uint8_t m_bShadowRelative = 0;

private:
    Language m_language = Language::English;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

CPictrelApp* theApp();
