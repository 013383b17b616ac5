// The About box's library lines against what the process really links: the needs in the
// program's file as binutils read them, the versions as pkg-config gave them at build time.
#include "editor/dialogs/dlg_about.h"
#include "editor/platform/linked_libraries.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <libdeflate.h>

namespace {

// The compiler's and the C library's run-time libraries, which every program has.
bool RunTimeSupport(const QString& soname)
{
    static const QRegularExpression runTime(
        QStringLiteral("^(libc|libm|libstdc\\+\\+|libgcc_s|libgomp|libatomic|libasan|libubsan|libtsan|liblsan|"
                       "libpthread|libdl|librt)\\.so|^ld-linux"));
    return runTime.match(soname).hasMatch();
}

// "Shared library: [libpng16.so.16]" lines of readelf -d.
QStringList NeedsReadFromTheFile()
{
    QProcess readelf;
    // This process's file: readelf's own /proc/self/exe would be readelf.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()});
    if (!readelf.waitForFinished(60000)) return {};
    QStringList needs;
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (const QString& line : QString::fromLocal8Bit(readelf.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = needed.match(line);
        if (m.hasMatch()) needs << m.captured(1);
    }
    return needs;
}

QString LineNaming(const QList<AboutComponent>& components, const QString& soname)
{
    for (const AboutComponent& c : components)
        if (c.sonames.contains(soname)) return c.line;
    return QString();
}

}  // namespace

TEST(AboutLibraries, TheLoaderGivesTheNeedsThatTheProgramFileNames)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "readelf (binutils) is not installed: nothing to compare the loader's list with";
    const QStringList fromFile = NeedsReadFromTheFile();
    ASSERT_FALSE(fromFile.isEmpty());
    QStringList fromLoader;
    for (const std::string& need : ProgramNeeds()) fromLoader << QString::fromStdString(need);
    EXPECT_EQ(fromLoader, fromFile);
    // Each of them is loaded, and the loaded list holds files, not names.
    const std::vector<std::string> loaded = LoadedObjects();
    for (const QString& need : fromFile) {
        bool found = false;
        for (const std::string& path : loaded) found = found || QString::fromStdString(path).endsWith(QLatin1Char('/') + need);
        EXPECT_TRUE(found) << need.toStdString();
    }
}

TEST(AboutLibraries, EveryLinkedLibraryHasOneLineWithItsVersion)
{
    const QList<AboutComponent> components = CPictrelAboutDlg::LinkedComponents();
    QStringList named;
    for (const AboutComponent& c : components) {
        // A release has at least two numbers: a file named by its soname alone (libdeflate.so.0)
        // tells only the interface's number.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S.*[ ,].*\\d+\\.\\d+")).match(c.line).hasMatch())
            << c.line.toStdString();
        for (const QString& soname : c.sonames) {
            EXPECT_FALSE(named.contains(soname)) << soname.toStdString() << " on two lines";
            named << soname;
        }
    }
    for (const std::string& need : ProgramNeeds()) {
        const QString soname = QString::fromStdString(need);
        EXPECT_EQ(named.contains(soname), !RunTimeSupport(soname)) << need;
    }
    // The libraries of the enhanced-metafile path, named with the versions they were built as.
    struct Expected {
        const char* soname;
        QString line;
    };
    const Expected expected[] = {
        {"librsvg-2.so.2", QStringLiteral("librsvg " TEST_LIBRSVG_VERSION)},
        {"libcairo.so.2", QStringLiteral("cairo " TEST_CAIRO_VERSION)},
        {"libglib-2.0.so.0", QStringLiteral("GLib " TEST_GLIB_VERSION)},
        {"libgobject-2.0.so.0", QStringLiteral("GLib " TEST_GLIB_VERSION)},
    };
    for (const Expected& e : expected) EXPECT_EQ(LineNaming(components, QString::fromLatin1(e.soname)), e.line) << e.soname;
    // libdeflate tells its release in its header only.
    EXPECT_EQ(LineNaming(components, QStringLiteral("libdeflate.so.0")), QStringLiteral("libdeflate " LIBDEFLATE_VERSION_STRING));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^libemf2svg \\d+\\.\\d+"))
                    .match(LineNaming(components, QStringLiteral("libemf2svg.so.1")))
                    .hasMatch())
        << LineNaming(components, QStringLiteral("libemf2svg.so.1")).toStdString();
    EXPECT_TRUE(LineNaming(components, QStringLiteral("libQt6Core.so.6")).startsWith(QStringLiteral("Qt ")));
    EXPECT_EQ(LineNaming(components, QStringLiteral("libQt6Core.so.6")), LineNaming(components, QStringLiteral("libQt6Gui.so.6")))
        << "Qt's modules share a line";
}

TEST(AboutLibraries, ALibraryTheProgramOpensItselfJoinsOnceOpen)
{
    void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!sane) GTEST_SKIP() << "libsane.so.1 is not installed";
    const QList<AboutComponent> components = CPictrelAboutDlg::LinkedComponents();
    dlclose(sane);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SANE \\d+\\.\\d+"))
                    .match(LineNaming(components, QStringLiteral("libsane.so.1")))
                    .hasMatch());
}
