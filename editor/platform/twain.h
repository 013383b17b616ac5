// twain.h: CTwain, the scanner session of the main frame, over SANE.
//
//   CTwain::LoadSourceManager / UnloadSourceManager   libsane opened at run time (dlopen);
//                        without it every scanner call does nothing and says nothing
//   CTwain::SelectSource the list of sources; the chosen one is remembered (the first source
//                        is the default until one is chosen)
//   CTwain::Acquire      opens the selected source and shows its own small window: options
//                        (mode, resolution where the source has them), Scan and Close; every
//                        scanned image is handed to OnImageAcquired
//   CTwain::ScanImages   one scan: one image, or every page of an automatic feeder
//   SaneImageToDib       the frames of one scan as a packed device-independent bitmap
//   TwainImageInfo       size, depth and resolution of a transferred image
//
// Notes:
//  1. The library is looked up as "libsane.so.1" (tests may name another). sane_init runs at
//     load and sane_exit at unload; handles are released by their owners (RAII). The main
//     frame loads it with its first scanner command and unloads it when it closes.
//  2. Grey 1-bit scans become 1-bit images (SANE's 1 is black), grey 8- and 16-bit scans
//     8-bit grey images, colour scans (single or three-pass, 8 or 16 bits) 24-bit images;
//     16-bit samples keep their high byte. Scans larger than 2^28 bytes are refused.
//  3. Only local devices are listed (no network probing from a menu command).
//  4. All of it runs on the user-interface thread.
//  5. A device's resolution may be a fixed-point number with a fraction (33.5 dpi): the
//     scan window shows it and sets it with its fraction, and the scanned image's header
//     records it in pixels per metre (1319 for 33.5), rounded only there.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

struct TwainImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    double resolution = 0;  // dots per inch, with the device's fraction (note 5)
};

// One frame of a scan as SANE delivers it (format: SANE_Frame value).
struct SaneFrame {
    int format = 0;
    int depth = 8;
    int32_t pixelsPerLine = 0;
    int32_t bytesPerLine = 0;
    int32_t lines = 0;
    std::vector<uint8_t> bytes;
};
// Note 2. Empty when the frames do not make an image (text in error).
// The resolution (dots per inch, 0: none) goes into the bitmap's pixels per metre, rounded
// there and nowhere before (note 5).
std::vector<uint8_t> SaneImageToDib(const std::vector<SaneFrame>& frames, double resolution, QString* error);
// Note 5: a SANE word of a numeric option as the window shows it, and back (false when text
// is no number). type is the option's SANE_Value_Type.
QString SaneWordText(int type, int32_t word);
bool SaneWordFromText(int type, const QString& text, int32_t* word);

class CTwain {
public:
    CTwain();
    virtual ~CTwain();
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    bool LoadSourceManager();
    void UnloadSourceManager();
    bool IsSourceManagerLoaded() const;

    QStringList SourceNames();
    const QString& SelectedSource() const { return m_selected; }
    virtual bool SelectSource();
    virtual bool Acquire(int imageCount = -1);
    // Scans from the selected (or default) source with its current options and hands each
    // image to OnImageAcquired; false with a text when nothing could be scanned.
    bool ScanImages(QString* error);
    // Sets a source option by its SANE name ("mode", "resolution", "test-picture", ...).
    bool SetSourceOption(const QString& name, const QString& value);
    QStringList SourceOptionChoices(const QString& name);
    QString SourceOptionValue(const QString& name);

    virtual bool ShouldTransfer(const TwainImageInfo&) { return true; }
    // One transferred image; the block is only valid during the call.
    virtual void OnImageAcquired(const std::vector<uint8_t>& dib, const TwainImageInfo& info) = 0;

    // Note 1.
    static QString& LibraryName();

protected:
    virtual QWidget* TwainParentWindow() { return nullptr; }

private:
    struct Session;
    bool OpenSource();
    void CloseSource();
    std::unique_ptr<Session> m_session;
    QString m_selected;
};
