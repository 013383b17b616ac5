// pictrel_doc.h: CPictrelDoc, one image per document.
//
//   CPictrelDoc         the image and what the views, tools, worker and undo ring keep per image
//   ExtensionOf / StripExtension / FileTypeFromName   the path texts of open and save
//   OnOpenDocument      open by extension through the kit ("Read all?", "Play animation?", EXIF)
//   OnSaveDocument      save by extension (the true-colour GIF warning)
//   DoSave              Save As with the default name, the dialog and the safe replace
//   OperationTimer / ShowImageStatus   the stopwatch and the status panes
//
// Notes:
//  1. The document is modified when a command changes its image (the commands call
//     SetModifiedFlag) and clean when it is opened or saved; closing a modified document asks
//     "Save changes to %1?". Save (Ctrl+S) stays disabled; Save As is enabled with an image
//     while the document is not busy.
//  2. A save goes through the kit's safe writer (kit/safe_file.h): a temporary file in the
//     target's folder, synced and renamed over the target only when complete (a symbolic
//     link is followed and stays a link). A failed save shows the reason and leaves an
//     existing file byte for byte as it was.
//  3. m_hWorker is the busy marker: non-zero while a command's worker runs on the document.
//     Commands that read or change the image are disabled while it is set.
//  4. Closing a modified document while its command runs asks "Save changes to %1?" at once.
//     No closes it as an unmodified close does (the command stops at its next check);
//     Cancel keeps the window and lets the command run on. Yes waits for the command, with
//     the wait cursor, while the status bar's progress and the windows still repaint, and
//     then saves the finished result: the save never reads an image the worker still owns.
//  5. Yes to "Save changes to %1?" never drops pages: when the document's file holds more
//     images (pages, frames, icons) than the document would write, the save goes through the
//     Save As dialog, so that the user chooses the name and the original stays whole.
//  6. Likewise when the document's name has an extension the kit cannot write by (a file
//     opened by its contents, photo.png.bak): the save goes through Save As rather than
//     failing without a word.
#pragma once

#include "editor/worker/command_worker.h"
#include "editor/framework/document.h"
#include "kit/raster_image.h"
#include "kit/raster_types.h"

#include <QPoint>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#if __has_include("kit/codecs/raster_image_jpg.h")
#include "kit/codecs/raster_image_jpg.h"
#define PICTREL_HAVE_JPEG_EXIF 1
#else
class RasterImageJPG {
public:
    ExifInfo m_exifInfo{};
    const ExifInfo& Exif() const { return m_exifInfo; }
    void Clear() { m_exifInfo = ExifInfo{}; }
};
#endif

class CPictrelView;

enum ToolMode : int32_t {
    TOOL_MOVE = 0,
    TOOL_SELECT = 1,
    TOOL_ZOOM = 2,
    TOOL_TEXT = 3,
    TOOL_TRACKER = 4,
    TOOL_FLOOD_FILL = 5,
};

struct SelectionPoint {
    int32_t x = 0;
    int32_t y = 0;
};

QString ExtensionOf(const QString& path);
QString StripExtension(const QString& path);
uint32_t FileTypeFromName(const QString& extension);

class CPictrelDoc : public CDocument {
    Q_OBJECT
public:
    CPictrelDoc();
    ~CPictrelDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    bool DoSave(const QString& path, bool replace = true) override;
    // Note 4.
    bool SaveModified() override;

    bool IsBusy() const { return m_hWorker.load() != 0; }
    // Waits, under the wait cursor, until the running command has finished, handling the
    // messages of its threads and repaints meanwhile (user input stays queued), and its
    // done message or failure before returning. Does nothing while idle.
    void WaitForCommand();
    CPictrelView* FirstPictrelView() const;

    // Stopwatch: false starts it, true stops it and stores the seconds in m_fElapsed
    // (-1 when the counter has no frequency).
    void OperationTimer(bool stop);
    // Panes 4, 3 and 2 for the current image; nothing without an image.
    void ShowImageStatus();
    // Hands the image over to the document (the old one is deleted).
    void SetImage(std::unique_ptr<RasterImage> image);

    // Update handlers of Save (never enabled) and Save As (an image and no command running).
    void OnUpdateFileSave(CCmdUI* ui);
    void OnUpdateFileSaveAs(CCmdUI* ui);

    // ---- members ----------------------------------------------------------------------
    RasterImage* m_pImage = nullptr;
    std::atomic<intptr_t> m_hWorker{0};         // note 3
    std::atomic<intptr_t> m_hProgressThread{0};
    std::thread m_workerThread;                  // joined by the destructor
    std::thread m_progressThread;                // joined by the destructor
    int32_t m_nCommandId = 0;
    std::array<SelectionPoint, 8000> m_selectionPoints{};
    int32_t m_nSelectionPoints = 0;
    ToolMode m_toolMode = TOOL_MOVE;
    int32_t m_bPlaying = 0;
    int32_t m_bRectSelection = 0;
    int32_t m_histRed[256] = {};
    int32_t m_histGreen[256] = {};
    int32_t m_histBlue[256] = {};
    int32_t m_histGray[256] = {};
    int32_t m_nHistogramMax = 0;
    RasterImageJPG m_jpegInfo;
    int32_t m_bStretchMode = 0;
    int32_t m_bSmooth = 0;
    std::array<RasterImage*, 8> m_undoSlots{};
    int32_t m_nUndoLevel = 0;
    float m_fZoom = 1.0f;
    int32_t m_bPickTransparency = 0;
    int64_t m_qpcFrequency = 0;
    int64_t m_qpcStart = 0;
    int64_t m_qpcStop = 0;
    float m_fElapsed = 0.0f;

    // The stopwatch's counter frequency; tests set 0 to see the "-1.000" of a machine
    // without a high-resolution counter.
    static inline int64_t s_counterFrequencyOverride = -1;

    // ---- commands on the worker, undo ring, Copy and Duplicate, view state -------------
    // (worker_commands.cpp, doc_edit_commands.cpp, view_state_commands.cpp)
    // Stores the id in m_nCommandId and runs the command on the worker (a handler with a
    // dialog calls it after the dialog); says so when no thread can be started. With
    // operation, that runs instead of the id's row of the dispatch table: a dialog command
    // hands over its parameters copied, so the worker reads nothing the user interface
    // may change meanwhile.
    void StartCommand(CommandId id, std::function<bool(RasterImage&)> operation = {});
    // The image before a change becomes an undo step (worker and direct edits alike).
    bool PushUndoSnapshot(std::string* error = nullptr);
    // The user-interface side of WM_OPERATION_PROGRESS, WM_OPERATION_DONE and a failure.
    void OnOperationProgress(int percent);
    void OnOperationDone();
    void OnOperationFailed(const QString& text);
    // The update handlers of the image commands: they only ever disable.
    void OnUpdateImageIdle(CCmdUI* ui);
    void OnUpdateSelectionIdle(CCmdUI* ui);
    void OnUpdateAlphaIdle(CCmdUI* ui);
    void OnUpdateAlphaPaletteIdle(CCmdUI* ui);
    void OnUpdateAnyAlphaIdle(CCmdUI* ui);
    void OnUpdateTransparentIndexIdle(CCmdUI* ui);
    void OnUpdateTransparencyIdle(CCmdUI* ui);
    void OnUpdateFramesIdle(CCmdUI* ui);
    void OnUpdateHasImage(CCmdUI* ui);
    void OnUpdateBusy(CCmdUI* ui);
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* ui);
    void OnUpdateEditRedo(CCmdUI* ui);
    void OnEditCopy();
    void OnDuplicate();
    void OnStretchMode();
    void OnUpdateStretchMode(CCmdUI* ui);
    void OnSmooth();
    void OnUpdateSmooth(CCmdUI* ui);
    void OnZoomIn();
    void OnUpdateZoomIn(CCmdUI* ui);
    void OnZoomOut();
    void OnUpdateZoomOut(CCmdUI* ui);
    void OnZoomNormal();
    void OnUpdateZoomNormal(CCmdUI* ui);
    void OnPreviousFrame();
    void OnNextFrame();
    void OnPlayAnimation();
    void OnUpdatePlayAnimation(CCmdUI* ui);
    // One tick of the view's TIMER_ANIMATION.
    void AdvanceAnimationFrame();
    CommandWorkerThreads& WorkerThreads() { return *m_pWorkerThreads; }

    // ---- the Image and Colors menus' dialog commands, Crop, Opacity, Add Shadow -------
    // (cmd_image.cpp, cmd_colors.cpp, cmd_shadow.cpp)
    void OnRotate();
    void OnResample();
    void OnSkew();
    void OnCanvasSize();
    void OnCrop();
    void OnOpacity();
    void OnDecreaseBpp();
    void OnCountColors();
    void OnIncreaseBpp();
    void OnDither();
    void OnThreshold();
    void OnAddShadow();

    // ---- commands that no shipped menu carries, reached by their ids ------------------
    // (cmd_options.cpp, cmd_alpha.cpp, cmd_channels.cpp, cmd_colorize.cpp, cmd_palette.cpp,
    // cmd_custom_filter.cpp, cmd_fft.cpp, cmd_mix.cpp, cmd_ellipse.cpp,
    // cmd_data_extraction.cpp, cmd_jpeg_compression.cpp)
    void OnOptions();
    void OnUpdateOptions(CCmdUI* ui);
    void OnSetTransparency();
    void OnUpdateSetTransparency(CCmdUI* ui);
    void OnRemoveTransparency();
    void OnTransparencyMask();
    void OnAlphaRemove();
    void OnAlphaInvert();
    void OnAlphaPaletteToggle();
    void OnAlphaStrip();
    void OnAlphaFromLightness();
    void OnSplitRgb();
    void OnSplitYuv();
    void OnSplitHsl();
    void OnSplitCmyk();
    void OnSplitYiq();
    void OnSplitXyz();
    void OnAlphaSplit();
    void OnPseudoColors();
    void OnCombine();
    void OnColorize();
    void OnGamma();
    void OnRepair();
    void OnPalette();
    void OnUpdatePalette(CCmdUI* ui);
    void OnCustomFilter();
    void OnFft();
    void OnMix();
    void OnEllipseTransform();
    void OnDataExtraction();
    void OnJpegCompression();

private:
    void MapWorkerCommands();
    void MapImageCommands();
    void MapColorCommands();
    void MapShadowCommands();
    // The view's tools, the flood-fill tool with Remove Selection, the text tool
    // (cmd_tools.cpp, cmd_flood_fill.cpp, cmd_text_tool.cpp).
    void MapToolCommands();
    void MapFloodFillCommands();
    void MapTextToolCommands();
    void MapOptionsCommands();
    void MapAlphaCommands();
    void MapChannelCommands();
    void MapColorizeCommands();
    void MapPaletteCommands();
    void MapCustomFilterCommands();
    void MapFftCommands();
    void MapMixCommands();
    void MapEllipseCommands();
    void MapDataExtractionCommands();
    void MapJpegCompressionCommands();
    void StepFrame(bool forward);
    bool m_bWaitingToSave = false;  // note 4: a Yes is waiting for the command
    std::unique_ptr<WorkerClient> m_pWorkerClient;           // before the threads that use it
    std::unique_ptr<CommandWorkerThreads> m_pWorkerThreads;

private:
    void MapCommands();
};
