// pictrel_doc.cpp: CPictrelDoc construction, open, save, Save As, stopwatch and status.
#include "editor/document/pictrel_doc.h"

#include "editor/app/document_types.h"
#include "editor/commands/cmd_support.h"
#include "editor/app/file_dialogs.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_view.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/file_names.h"
#include "kit/raster_stream.h"
#include "kit/regular_file.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>

// Searches the whole path for its last dot: "a.tar.gz" gives "gz", and both "photo." and a path
// with no dot give an empty string.
QString ExtensionOf(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1);
}

// Only the last extension goes: "photo.png.bak" becomes "photo.png"; a path without a dot comes
// back unchanged.
QString StripExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

// The extension passes through Latin-1, so any character outside it turns into '?' before the
// lookup.
uint32_t FileTypeFromName(const QString& extension)
{
    return FormatIdFromExtension(extension.toLatin1().constData());
}

// The frequency is the steady clock's ticks per second, 1,000,000,000 for a nanosecond clock. A
// non-negative override replaces it, and an override of 0 makes every timed operation report -1.
CPictrelDoc::CPictrelDoc()
{
    m_qpcFrequency = s_counterFrequencyOverride >= 0
                         ? s_counterFrequencyOverride
                         : int64_t(std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num);
    MapCommands();
}

CPictrelDoc::~CPictrelDoc()
{
    // A running operation stops at its next check; then the threads are waited for.
    if (m_pImage) m_pImage->SetAbortFlag(1);
    if (m_progressThread.joinable()) m_progressThread.join();
    if (m_workerThread.joinable()) m_workerThread.join();
    delete m_pImage;
    m_pImage = nullptr;
    for (RasterImage*& slot : m_undoSlots) {
        delete slot;
        slot = nullptr;
    }
}

// Registers every command group first and the document's own file commands last; Close goes
// through SaveModified, so a refused prompt leaves the document open.
void CPictrelDoc::MapCommands()
{
    MapWorkerCommands();
    MapJpegCompressionCommands();
    MapDataExtractionCommands();
    MapEllipseCommands();
    MapMixCommands();
    MapFftCommands();
    MapPaletteCommands();
    MapCustomFilterCommands();
    MapImageCommands();
    MapColorCommands();
    MapShadowCommands();
    MapChannelCommands();
    MapColorizeCommands();
    MapToolCommands();
    MapFloodFillCommands();
    MapTextToolCommands();
    MapAlphaCommands();
    MapOptionsCommands();
    MapCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    MapUpdate(ID_FILE_SAVE, [this](CCmdUI* ui) { OnUpdateFileSave(ui); });
    MapCommand(ID_FILE_SAVE_AS, [this] { DoSave(QString(), true); });
    MapUpdate(ID_FILE_SAVE_AS, [this](CCmdUI* ui) { OnUpdateFileSaveAs(ui); });
    MapCommand(ID_FILE_CLOSE, [this] {
        if (SaveModified()) OnCloseDocument();
    });
}

// Plain Save is always shown disabled here, although the command stays mapped to DoFileSave.
void CPictrelDoc::OnUpdateFileSave(CCmdUI* ui) { ui->Enable(false); }

void CPictrelDoc::OnUpdateFileSaveAs(CCmdUI* ui) { ui->Enable(m_pImage != nullptr && !IsBusy()); }

CPictrelView* CPictrelDoc::FirstPictrelView() const { return qobject_cast<CPictrelView*>(FirstView()); }

// The document owns the raw pointer: the old image is deleted, and passing null leaves the
// document without an image.
void CPictrelDoc::SetImage(std::unique_ptr<RasterImage> image)
{
    delete m_pImage;
    m_pImage = image.release();
}

bool CPictrelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return false;
    SetImage(nullptr);
    return true;
}

// Both marks are in steady-clock ticks: at 1,000,000,000 ticks per second, a difference of
// 1,500,000,000 gives 1.5 s. The float is what ShowImageStatus prints.
void CPictrelDoc::OperationTimer(bool stop)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (!stop) {
        m_qpcStart = now;
        return;
    }
    m_qpcStop = now;
    m_fElapsed = m_qpcFrequency == 0 ? -1.0f : float(double(m_qpcStop - m_qpcStart) / double(m_qpcFrequency));
}

// Example indicators: "(640x480x24)", the first three characters of the format's description
// (blank for format 0), and "Time (s): 1.500" for the last timed operation.
void CPictrelDoc::ShowImageStatus()
{
    if (!m_pImage) return;
    CMainFrame* frame = theApp() ? theApp()->MainFrame() : nullptr;
    if (!frame) return;
    frame->SetIndicatorText(ID_INDICATOR_SIZE, QString::asprintf("(%dx%dx%d)", m_pImage->Width(), m_pImage->Height(),
                                                                  m_pImage->BitsPerPixel()));
    const uint32_t format = m_pImage->FormatId();
    frame->SetIndicatorText(ID_INDICATOR_FORMAT, format == 0 ? QString() : GetTypeDescription(int(format)).left(3));
    frame->SetIndicatorText(ID_INDICATOR_PROGRESS,
                            QCoreApplication::translate("Status", "Time (s): %1")
                                .arg(QString::asprintf("%.3f", double(m_fElapsed))));
}

// An empty extension fails without any message. A failed load reports the kit's error and keeps
// the current image; only a successful load replaces it and clears the modified flag and the JPEG
// info.
bool CPictrelDoc::OnOpenDocument(const QString& path)
{
    const QString ext = ExtensionOf(path).toLower();
    if (ext.isEmpty()) return false;
    const uint32_t format = FileTypeFromName(ext);
    const QByteArray nativePath = NativeFileName(path);

    OperationTimer(false);
    auto image = std::make_unique<RasterImage>(nativePath.constData(), format);
    OperationTimer(true);
    if (!image->HasImage()) {
        AfxMessageBox(QString::fromUtf8(image->LastErrorText()), MB_OK);
        return false;
    }
    SetImage(std::move(image));
    m_jpegInfo.Clear();
    SetModifiedFlag(false);
    ShowImageStatus();
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);

    CPictrelApp* app = theApp();
    const int count = m_pImage->FrameCount();
    if (count > 1) {
        const QString question =
            QCoreApplication::translate("CPictrelDoc", "File with %1 images. Read all?").arg(count);
        if (AfxMessageBox(question, MB_OKCANCEL) == IDOK) {
            const QString name = FileNamePart(path);
            // The bound re-reads FrameCount on every pass. Each further frame, k from 1, becomes
            // its own document titled with its 1-based number, so the second frame is "name (2)".
            for (int k = 1; k < m_pImage->FrameCount(); ++k) {
                auto frame = std::make_unique<RasterImage>(format);
                frame->SetFrameIndex(k);
                // A failed frame is not reported, except one that memory cannot hold: that is
                // said, and no document opens for it or for the frames after it.
                if (!frame->LoadFromFile(nativePath.constData(), format) && MemoryShort(frame->LastErrorText())) {
                    AfxMessageBox(QString::fromUtf8(frame->LastErrorText()), MB_OK);
                    break;
                }
                // When no document can be made, the frame is freed with its pointer and the loop
                // moves on to the next one.
                auto* doc = app && app->m_pDocTemplate
                                ? qobject_cast<CPictrelDoc*>(app->m_pDocTemplate->OpenDocumentFile(QString()))
                                : nullptr;
                if (!doc) continue;
                doc->SetImage(std::move(frame));
                doc->SetTitle(QStringLiteral("%1 (%2)").arg(name).arg(k + 1));
                doc->UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
            }
        } else if (format == kFormatGif) {
            m_pImage->SetLoadAllFrames(true);
            m_pImage->LoadFromFile(nativePath.constData(), format);
            UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
            if (AfxMessageBox(QCoreApplication::translate("CPictrelDoc", "Play animation?"), MB_YESNO) == IDYES) {
                CView* view = FirstView();
                CMDIChildWnd* child = view ? view->GetParentFrame() : nullptr;
                // The animation command is routed from the view through the document, its child
                // frame and the main window to the application, and the outcome is announced on
                // commandSent.
                const CommandRoute route{view, this, child, app ? app->m_pMainWnd : nullptr, app};
                const bool ran = ExecuteCommand(route, ID_PLAY_ANIMATION);
                if (app) emit app->commandSent(ID_PLAY_ANIMATION, ran);
            }
        }
    }

#ifdef PICTREL_HAVE_JPEG_EXIF
    // EXIF data is read only in builds with JPEG EXIF support, and only when the image actually
    // loaded as JPEG, from a separate stream over the same file.
    if (m_pImage->FormatId() == kFormatJpg) {
        if (FILE* file = OpenRegularFileStream(nativePath.constData())) {
            RasterFileStream stream(file, false);
            m_jpegInfo.ReadExif(stream);
            std::fclose(file);
        }
    }
#endif
    return true;
}

namespace {

// The number of images the file at path holds (pages, frames, icons); 0 when it cannot be read.
int ImagesInFile(const QString& path)
{
    const QString ext = ExtensionOf(path).toLower();
    const QByteArray nativePath = NativeFileName(path);
    struct stat st {};
    // A name with no extension, a missing path or anything other than a regular file counts as 0,
    // so saving to a new name is never treated as dropping images.
    if (ext.isEmpty() || ::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    RasterImage probe;
    if (!probe.LoadFromFile(nativePath.constData(), FileTypeFromName(ext))) return 0;
    return probe.FrameCount();
}

// The number of images a save of img by the format of path writes: MNG keeps the frames an
// image carries; every other format writes the one image.
int ImagesWritten(const RasterImage& img, const QString& path)
{
    // Only frames that hold pixels are counted, and a frame array with fewer than two such frames
    // counts as one image.
    if (FileTypeFromName(ExtensionOf(path).toLower()) != kFormatMng || !img.HasFrameArray()) return 1;
    int frames = 0;
    for (size_t i = 0; i < img.FrameArraySize(); ++i)
        if (const RasterImage* f = img.FrameAt(i); f && f->HasImage()) ++frames;
    return frames > 1 ? frames : 1;
}

}  // namespace

// Format 0 fails silently. The GIF notice only informs, and the save still goes ahead. The status
// bar is refreshed with the new time whether or not the save worked, and only a successful save
// clears the modified flag.
bool CPictrelDoc::OnSaveDocument(const QString& path)
{
    if (!m_pImage) return false;
    const QString ext = ExtensionOf(path).toLower();
    const uint32_t format = ext.isEmpty() ? 0 : FileTypeFromName(ext);
    if (format == 0) return false;  // nothing written, no message
    if (format == kFormatGif && m_pImage->BitsPerPixel() > 8)
        AfxMessageBox(QCoreApplication::translate(
                          "CPictrelDoc",
                          "The image will be saved as a true color GIF!\nThis is ok for Pictrel, but not for many "
                          "other programs.\nFor better compatibility, please use DecreaseBpp to 8 bits or less."),
                      MB_OK | MB_ICONINFORMATION);

    // Note 2.
    OperationTimer(false);
    // The name's own bytes: a document opened from a name that is not UTF-8 saves back to it.
    const bool saved = m_pImage->SaveToFile(NativeFileName(path).constData(), format);
    OperationTimer(true);
    ShowImageStatus();
    if (!saved) {
        AfxMessageBox(QString::fromUtf8(m_pImage->LastErrorText()), MB_OK);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

// With replace set (Save As) the document takes the new name; without it, the save writes a copy
// and restores the modified flag it had before.
bool CPictrelDoc::DoSave(const QString& path, bool replace)
{
    if (!m_pImage) return false;
    CPictrelApp* app = theApp();
    const bool wasModified = IsModified();
    QString newName = path;
    // Note 5: a file with more images than this save writes is not overwritten without asking.
    const bool dropsImages = !path.isEmpty() && ImagesInFile(path) > ImagesWritten(*m_pImage, path);
    // Note 6: a name whose extension the kit cannot write (photo.png.bak) is asked for anew.
    const bool nameUnwritable = !path.isEmpty() && !IsTypeWritable(int(FileTypeFromName(ExtensionOf(path).toLower())));
    // When the dialog is needed, it starts from the document's own path without its extension, not
    // from the path passed in. For Save As with no path, the title is used unless it holds # % ; /
    // or \, which give "UntitledImage".
    if (newName.isEmpty() || !IsTypeWritable(int(m_pImage->FormatId())) || dropsImages || nameUnwritable) {
        newName = StripExtension(GetPathName());
        if (newName.isEmpty() && replace) {
            newName = StripExtension(GetTitle());
            for (QChar c : {QLatin1Char('#'), QLatin1Char('%'), QLatin1Char(';'), QLatin1Char('/'), QLatin1Char('\\')})
                if (newName.contains(c)) {
                    newName = QStringLiteral("UntitledImage");
                    break;
                }
        }
        // The image's own format is preferred over the application's last choice. It is stored
        // before the dialog so the dialog starts on it, and again after so the user's pick is
        // remembered.
        int docType = app ? app->m_nDocType : 0;
        if (m_pImage->FormatId() != 0) docType = int(m_pImage->FormatId());
        if (app) app->m_nDocType = docType;
        if (!PromptForImageFile(newName, false, &docType, app ? app->m_pMainWnd : nullptr)) return false;
        if (app) app->m_nDocType = docType;
    }
    // The wait cursor is always restored, because OnSaveDocument reports failure by its return
    // value.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = OnSaveDocument(newName);
    QApplication::restoreOverrideCursor();
    if (!saved) return false;
    if (replace) SetPathName(newName);
    else SetModifiedFlag(wasModified);
    return true;
}

// Only a modified document whose command is still running is handled here. Yes waits for the
// command to end and then saves; No closes without saving; anything else cancels the close.
bool CPictrelDoc::SaveModified()
{
    // Note 4: an unmodified document asks nothing; closing it stops its command instead.
    if (!IsModified() || !IsBusy()) return CDocument::SaveModified();
    // A second close that reaches the document while the first one waits for its command
    // leaves the answer to the first.
    if (m_bWaitingToSave) return false;
    const QString text = QCoreApplication::translate("CDocument", "Save changes to %1?").arg(SavePromptName());
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: {
        m_bWaitingToSave = true;
        WaitForCommand();
        m_bWaitingToSave = false;
        // The command may have ended in a way that leaves nothing to save (its failure
        // already said why); the document still holds what the user had.
        return DoFileSave();
    }
    case IDNO: return true;  // the close sets the abort flag, as for an unmodified document
    default: return false;
    }
}
