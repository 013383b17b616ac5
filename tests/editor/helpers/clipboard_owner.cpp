// clipboard_owner: puts a picture on the X clipboard as Pictrel's Copy does and serves it to
// other programs until told to stop, on the display that DISPLAY names.
//
//   clipboard_owner WIDTH HEIGHT [--selection] [--fault BYTES] [--qt-image]
//
// The picture is a 24-bit pattern of WIDTH x HEIGHT; --selection selects a box in it first,
// so the serialized block goes on the clipboard too. --fault BYTES sets the kit's
// allocation fault once the contents are made, so that whatever is made later, while another
// program asks, fails as when memory is exhausted. --qt-image offers instead the bitmap and
// Qt's own image (the platform then encodes it in every image format it knows, on demand):
// the reference for measuring by hand how long a paste elsewhere holds the owner's event loop.
//
// Prints "ready" once it owns the clipboard. Each line on standard input is answered: "alive"
// with "alive"; "quit" (or the end of input) ends it after printing the longest time, in
// milliseconds, that its event loop was held between two turns ("stall <ms>"). Exit code 0
// after a clean run, 2 when the contents could not be made or the clipboard not taken.
#include "editor/document/clipboard_image.h"
#include "editor/framework/raster_qimage.h"
#include "kit/raster_image.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const QString kBlockType = QStringLiteral("application/x-pictrel-rasterimage");

std::unique_ptr<RasterImage> Pattern(int32_t w, int32_t h)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    if (!img->HasImage()) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = img->Row(y);
        for (int32_t x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 7 + y);
            row[3 * x + 1] = uint8_t(y * 3);
            row[3 * x + 2] = uint8_t((x ^ y) * 5);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: clipboard_owner WIDTH HEIGHT [--selection] [--fault BYTES] [--qt-image]\n");
        return 2;
    }
    const int32_t w = std::atoi(argv[1]);
    const int32_t h = std::atoi(argv[2]);
    bool selection = false, qtImage = false;
    size_t fault = 0;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--selection")) selection = true;
        else if (!std::strcmp(argv[i], "--qt-image")) qtImage = true;
        else if (!std::strcmp(argv[i], "--fault") && i + 1 < argc) fault = size_t(std::strtoull(argv[++i], nullptr, 10));
    }
    std::unique_ptr<RasterImage> img = Pattern(w, h);
    if (!img) return 2;
    if (selection && !img->SelectionFillRect(1, h - 2, std::max(1, w - 2), 1, 255)) return 2;

    QMimeData* data = nullptr;
    if (qtImage) {
        data = new QMimeData;
        data->setData(QString::fromLatin1(kBmpMimeType), BmpFileOf(*img));
        data->setImageData(RasterToQImage(*img));
    } else {
        data = ClipboardImageData(*img, kBlockType);
    }
    if (!data) return 2;
    if (!PutOnClipboard(data)) return 2;
    img.reset();
    if (fault) SetLargeAllocationFault(fault);
    std::printf("ready\n");
    std::fflush(stdout);

    // The longest time between two turns of the event loop, as a 5 ms timer sees it.
    qint64 longest = 0;
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLast.restart());
    });
    turn.start(5);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string line;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        line.append(buf, size_t(n));
        for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1)) {
            const std::string command = line.substr(0, end);
            if (command == "alive") std::printf("alive\n");
            else if (command == "quit") app.quit();
            std::fflush(stdout);
        }
    });
    const int rc = app.exec();
    std::printf("stall %lld\n", static_cast<long long>(longest));
    std::fflush(stdout);
    return rc;
}
