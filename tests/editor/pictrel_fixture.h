// pictrel_fixture.h: a Pictrel started offscreen for one test: its own profile folder
// (XDG_CONFIG_HOME), a scripted dialog runner, helpers to write tiny image files through the
// kit, and a clean shutdown. Tests of the editor that need the application use it.
#pragma once

#include "editor/framework/dialog_runner.h"
#include "editor/app/main_frame.h"
#include "editor/app/pictrel_app.h"
#include "editor/document/pictrel_doc.h"
#include "editor/document/pictrel_view.h"
#include "kit/codecs/raster_image_gif.h"
#include "kit/raster_image.h"
#include "kit/raster_stream.h"
#include "scripted_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

class PictrelShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
        m_scope = std::make_unique<ScopedDialogRunner>(&m_runner);
    }

    void TearDown() override
    {
        if (m_app) {
            m_app->CloseAllDocuments(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_app.reset();
        }
        m_scope.reset();
    }

    // Runs the event loop until pred holds (the cap only keeps a broken build from hanging).
    template <typename Pred>
    static bool WaitUntil(Pred pred)
    {
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > cap) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }

    QString ProfilePath() const { return m_dir.path() + QStringLiteral("/config/pictrel/pictrel.ini"); }
    QString FilePath(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    void WriteProfile(const QString& text)
    {
        QDir().mkpath(QFileInfo(ProfilePath()).absolutePath());
        QFile f(ProfilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    CPictrelApp& Start(const QStringList& commandLine = {}, Language language = Language::English)
    {
        m_app = std::make_unique<CPictrelApp>(s_argc, s_argv);
        m_app->m_commandLine = commandLine;
        m_app->SetLanguage(language);
        EXPECT_TRUE(m_app->InitInstance());
        return *m_app;
    }

    CMainFrame* Frame() const { return m_app ? m_app->MainFrame() : nullptr; }
    CPictrelDoc* ActiveDoc() const
    {
        return Frame() ? qobject_cast<CPictrelDoc*>(Frame()->GetActiveDocument()) : nullptr;
    }
    QList<CPictrelDoc*> Docs() const
    {
        QList<CPictrelDoc*> docs;
        for (CDocument* d : m_app->Documents()) docs << qobject_cast<CPictrelDoc*>(d);
        return docs;
    }
    // Lets deferred deletions and queued calls run.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A w x h image at bpp: a grey ramp, or a palette ramp for paletted depths.
    static std::unique_ptr<RasterImage> Ramp(int w, int h, int bpp, int seed = 0)
    {
        auto img = std::make_unique<RasterImage>(w, h, bpp);
        if (bpp <= 8) {
            for (uint32_t i = 0; i < img->PaletteColorCount(); ++i)
                img->SetPaletteEntry(i, uint8_t(i * 3 + seed), uint8_t(i), uint8_t(255 - i));
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bpp == 24) img->SetPixelColorAt(x, y, MakeRgbQuad(uint8_t(x * 9 + seed), uint8_t(y * 7), 80));
                else img->SetPixelIndexAt(x, y, uint8_t((x + y + seed) % (1 << bpp)));
            }
        return img;
    }

    static bool WriteFile(const QString& path, RasterImage& img, uint32_t format)
    {
        return img.SaveToFile(QFile::encodeName(path).constData(), format);
    }

    // A TIFF file with `pages` pages of different sizes (page k is 8 + k pixels wide).
    static bool WriteMultipageTif(const QString& path, int pages)
    {
        std::vector<std::unique_ptr<RasterImage>> images;
        std::vector<RasterImage*> raw;
        for (int k = 0; k < pages; ++k) {
            images.push_back(Ramp(8 + k, 6, 24, k * 10));
            raw.push_back(images.back().get());
        }
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "w+b");
        if (!f) return false;
        RasterImage encoder;
        const bool ok = encoder.EncodeMultipage(f, raw.data(), pages, kFormatTif);
        std::fclose(f);
        return ok;
    }

    // An animated GIF of `frames` 8-bit frames.
    static bool WriteAnimatedGif(const QString& path, int frames)
    {
        std::vector<std::unique_ptr<RasterImage>> images;
        std::vector<RasterImage*> raw;
        for (int k = 0; k < frames; ++k) {
            images.push_back(Ramp(6, 5, 8, k));
            images.back()->SetFrameDuration(10);
            raw.push_back(images.back().get());
        }
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!f) return false;
        RasterFileStream stream(f, true);
        RasterImageGIF gif;
        return gif.Encode(stream, raw.data(), frames);
    }

    QTemporaryDir m_dir;
    ScriptedRunner m_runner;
    std::unique_ptr<ScopedDialogRunner> m_scope;
    std::unique_ptr<CPictrelApp> m_app;

    static inline int s_argc = 1;
    static inline char s_arg0[] = "editor_tests";
    static inline char* s_argv[] = {s_arg0, nullptr};
};
