// cmd_channels.cpp: channel splits, the alpha split, Pseudo Colors and Combine, run on the
// user-interface thread.
//
//   OnSplitRgb .. OnSplitXyz   one new 8-bit grey document per channel of a colour space
//   OnAlphaSplit               the alpha plane as a new grey document
//   OnPseudoColors             a rainbow palette over the grey levels, in place
//   OnCombine                  three channel images (and an alpha image) of open documents
//                              read in a colour space into one new 24-bit document
//
// Notes:
//  1. A split counts the application's image counter up once and puts the new value into
//     every title of its channels; the split's result is not checked (but see note 5), so a
//     source without pixels gives documents without pixels. A channel whose document cannot
//     be made is dropped.
//  2. Combine titles its document "NewImage%d" with the counter as it stands and counts it
//     up afterwards (the other way round from the splits), and only when the document was
//     made. Combine's result is used whatever it returned.
//  3. Combine reads the images of the documents chosen as sources. A source whose own worker
//     is running would be read while the worker changes it, so Combine refuses such a source
//     with a message instead; a source without an image gives an empty channel.
//  4. Pseudo Colors first turns an image whose palette is not the identity grey ramp into an
//     8-bit grey image, so entry i gets the hue of grey level i.
//  5. Memory: a split or Combine of pictures that have pixels, which fails and leaves a
//     result without them (memory short), says why with the kit's text and opens nothing;
//     documents without pixels come only from sources without pixels. Combine checks each
//     channel copy it makes from a picture as well as its result, and Pseudo Colors puts its
//     undo copy back when the grey picture cannot be made (cmd_support.h).
#include "editor/document/pictrel_doc.h"

#include "editor/commands/cmd_support.h"
#include "editor/dialogs/dlg_combine.h"
#include "editor/document/generated_documents.h"
#include "editor/app/pictrel_app.h"
#include "editor/app/resource.h"
#include "editor/framework/dialog_runner.h"
#include "editor/framework/view.h"
#include "kit/alpha_ops.h"
#include "kit/channels.h"
#include "kit/color_ops.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <vector>

namespace {

using SplitFunction = std::function<bool(RasterImage& src, std::vector<std::unique_ptr<RasterImage>>& dest)>;

struct SplitSpec {
    std::vector<const char*> titles;
    SplitFunction split;
};

template <bool (*Split3)(RasterImage&, RasterImage*, RasterImage*, RasterImage*)>
SplitFunction ThreeWay()
{
    return [](RasterImage& src, std::vector<std::unique_ptr<RasterImage>>& d) {
        return Split3(src, d[0].get(), d[1].get(), d[2].get());
    };
}

const SplitSpec& SpecOf(CommandId id)
{
    static const std::map<CommandId, SplitSpec> specs = {
        {ID_SPLIT_RGB,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "Red Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Green Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Blue Channel %1 from %2")},
          ThreeWay<SplitRGB>()}},
        {ID_SPLIT_YUV,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "Y Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "U Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "V Channel %1 from %2")},
          ThreeWay<SplitYUV>()}},
        {ID_SPLIT_HSL,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "Hue Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Saturation Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Lightness Channel %1 from %2")},
          ThreeWay<SplitHSL>()}},
        {ID_SPLIT_CMYK,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "C Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "M Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Y Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "K Channel %1 from %2")},
          [](RasterImage& src, std::vector<std::unique_ptr<RasterImage>>& d) {
              return SplitCMYK(src, d[0].get(), d[1].get(), d[2].get(), d[3].get());
          }}},
        {ID_SPLIT_YIQ,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "Y Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "I Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Q Channel %1 from %2")},
          ThreeWay<SplitYIQ>()}},
        {ID_SPLIT_XYZ,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "X Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Y Channel %1 from %2"),
           QT_TRANSLATE_NOOP("CPictrelDoc", "Z Channel %1 from %2")},
          ThreeWay<SplitXYZ>()}},
        {ID_ALPHA_SPLIT,
         {{QT_TRANSLATE_NOOP("CPictrelDoc", "Alpha Channel %1 from %2")},
          [](RasterImage& src, std::vector<std::unique_ptr<RasterImage>>& d) { return AlphaToImage(src, *d[0]); }}},
    };
    return specs.at(id);
}

// One channel of a Combine source: "gray" (0) the grey image of its pixels, "red" (1),
// "green" (2), "blue" (3) that channel of its RGB split. A channel of a picture that cannot
// be made (memory short) is null, with the kit's text in error (note 5).
std::unique_ptr<RasterImage> ChannelOf(const CPictrelDoc* doc, int kind, QString& error)
{
    auto channel = std::make_unique<RasterImage>();
    if (!doc || !doc->m_pImage || !doc->m_pImage->HasImage()) return channel;  // note 3
    RasterImage& src = *doc->m_pImage;
    src.ClearLastError();
    bool made = true;
    switch (kind) {
    case 1: made = SplitRGB(src, channel.get(), nullptr, nullptr); break;
    case 2: made = SplitRGB(src, nullptr, channel.get(), nullptr); break;
    case 3: made = SplitRGB(src, nullptr, nullptr, channel.get()); break;
    default: made = channel->CopyFrom(src, true, false, false) && channel->GrayScale(); break;
    }
    if (made && channel->HasImage()) return channel;
    for (const char* text : {channel->LastErrorText(), src.LastErrorText()}) {
        if (MemoryShort(text)) {
            error = QString::fromUtf8(text);
            return nullptr;
        }
    }
    return channel;
}

}  // namespace

void CPictrelDoc::MapChannelCommands()
{
    for (CommandId id : {ID_SPLIT_RGB, ID_SPLIT_YUV, ID_SPLIT_HSL, ID_SPLIT_CMYK, ID_SPLIT_YIQ, ID_SPLIT_XYZ,
                         ID_ALPHA_SPLIT}) {
        MapCommand(id, [this, id] {
            switch (id) {
            case ID_SPLIT_RGB: OnSplitRgb(); break;
            case ID_SPLIT_YUV: OnSplitYuv(); break;
            case ID_SPLIT_HSL: OnSplitHsl(); break;
            case ID_SPLIT_CMYK: OnSplitCmyk(); break;
            case ID_SPLIT_YIQ: OnSplitYiq(); break;
            case ID_SPLIT_XYZ: OnSplitXyz(); break;
            default: OnAlphaSplit(); break;
            }
        });
    }
    MapCommand(ID_PSEUDO_COLORS, [this] { OnPseudoColors(); });
    MapCommand(ID_COMBINE, [this] { OnCombine(); });
}

namespace {

// Note 1: the procedure the splits share.
void SplitIntoDocuments(CPictrelDoc& doc, CommandId id)
{
    if (!doc.m_pImage || doc.IsBusy()) return;
    const SplitSpec& spec = SpecOf(id);
    std::vector<std::unique_ptr<RasterImage>> channels;
    for (size_t i = 0; i < spec.titles.size(); ++i) channels.push_back(std::make_unique<RasterImage>());
    doc.OperationTimer(false);
    const bool split = spec.split(*doc.m_pImage, channels);
    doc.OperationTimer(true);
    doc.ShowImageStatus();
    // Note 5.
    if (!split && doc.m_pImage->HasImage()) {
        for (const auto& channel : channels)
            if (!channel->HasImage()) {
                const char* text = channel->LastErrorText()[0] ? channel->LastErrorText() : doc.m_pImage->LastErrorText();
                AfxMessageBox(QString::fromUtf8(text), MB_OK);
                return;
            }
    }
    CPictrelApp* app = theApp();
    if (!app) return;
    const int number = ++app->m_nImageCounter;
    const QString source = doc.GetTitle();
    for (size_t i = 0; i < channels.size(); ++i) {
        const QString title = QCoreApplication::translate("CPictrelDoc", spec.titles[i]).arg(number).arg(source);
        OpenImageDocument(std::move(channels[i]), title);
    }
}

}  // namespace

void CPictrelDoc::OnSplitRgb() { SplitIntoDocuments(*this, ID_SPLIT_RGB); }
void CPictrelDoc::OnSplitYuv() { SplitIntoDocuments(*this, ID_SPLIT_YUV); }
void CPictrelDoc::OnSplitHsl() { SplitIntoDocuments(*this, ID_SPLIT_HSL); }
void CPictrelDoc::OnSplitCmyk() { SplitIntoDocuments(*this, ID_SPLIT_CMYK); }
void CPictrelDoc::OnSplitYiq() { SplitIntoDocuments(*this, ID_SPLIT_YIQ); }
void CPictrelDoc::OnSplitXyz() { SplitIntoDocuments(*this, ID_SPLIT_XYZ); }
void CPictrelDoc::OnAlphaSplit() { SplitIntoDocuments(*this, ID_ALPHA_SPLIT); }

void CPictrelDoc::OnPseudoColors()
{
    if (!m_pImage || IsBusy()) return;
    UndoableEdit edit(*this);
    if (!edit.Begin()) return;
    // Note 4.
    m_pImage->ClearLastError();
    if (!m_pImage->HasGrayPalette() && !m_pImage->GrayScale() && MemoryShort(m_pImage->LastErrorText()))
        return edit.Abandon(QString::fromUtf8(m_pImage->LastErrorText()));
    PseudoColorPalette(*m_pImage, 1.0f);
    edit.Commit();
    UpdateAllViews(nullptr, HINT_IMAGE_CHANGED);
}

void CPictrelDoc::OnCombine()
{
    CPictrelApp* app = theApp();
    if (!m_pImage || IsBusy() || !app) return;
    CCombineDlg dlg(OpenImageDocuments(), FirstView());
    if (dlg.DoModal() != QDialog::Accepted) return;

    // Note 3.
    for (const CPictrelDoc* source : dlg.m_pSourceDoc) {
        if (source && source->IsBusy()) {
            AfxMessageBox(tr("%1 is still busy with a command; choose it when the command has finished.")
                              .arg(source->GetTitle()),
                          MB_OK);
            return;
        }
    }

    WaitCursor wait;
    OperationTimer(false);
    // Note 5: a channel of a picture, or the combined picture, that cannot be made opens
    // nothing and leaves the counter.
    QString error;
    std::array<std::unique_ptr<RasterImage>, 4> channels;
    for (size_t i = 0; i < 4 && error.isEmpty(); ++i) {
        if (i == 3 && !dlg.m_pSourceDoc[3]) break;
        channels[i] = ChannelOf(dlg.m_pSourceDoc[i], dlg.m_nChannelKind[i], error);
    }
    if (!error.isEmpty()) {
        OperationTimer(true);
        AfxMessageBox(error, MB_OK);
        return;
    }
    auto result = std::make_unique<RasterImage>();
    const bool combined = Combine(*result, channels[0].get(), channels[1].get(), channels[2].get(),
                                  channels[3].get(), dlg.m_nColorSpace);
    const bool fromPictures =
        std::all_of(channels.begin(), channels.begin() + 3, [](const auto& c) { return c->HasImage(); });
    if (!combined && ((!result->HasImage() && fromPictures) || MemoryShort(result->LastErrorText()))) {
        OperationTimer(true);
        AfxMessageBox(QString::fromUtf8(result->LastErrorText()), MB_OK);
        return;
    }
    // Note 2.
    if (OpenImageDocument(std::move(result), tr("NewImage%1").arg(app->m_nImageCounter))) ++app->m_nImageCounter;
    OperationTimer(true);
    ShowImageStatus();
}
