// File names as the file system holds them: every byte string comes back as it was, valid
// UTF-8 reads as its characters, and the profile keeps such names through its file.
#include "editor/framework/file_names.h"
#include "editor/framework/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(FileNames, EveryByteStringComesBack)
{
    struct Row {
        const char* what;
        QByteArray bytes;
        bool utf8;  // reads as QString::fromUtf8 would
    } rows[] = {
        {"ASCII", QByteArray("/tmp/plain.bmp"), true},
        {"UTF-8 e acute", QByteArray("caf\xC3\xA9.bmp"), true},
        {"UTF-8 four bytes", QByteArray("\xF0\x9F\x93\xB7.png"), true},
        {"Chinese", QByteArray("\xE5\x9C\x96\xE7\x89\x87.jpg"), true},
        {"Latin-1 e acute", QByteArray("caf\xE9.bmp"), false},
        {"a lone continuation byte", QByteArray("a\x80" "b"), false},
        {"a sequence cut short", QByteArray("x\xE2\x82"), false},
        {"an overlong slash", QByteArray("a\xC0\xAF" "b"), false},
        {"an encoded surrogate", QByteArray("\xED\xA0\x80"), false},
        {"above U+10FFFF", QByteArray("\xF4\x90\x80\x80"), false},
        {"bytes F5 to FF", QByteArray("\xF5\xFE\xFF"), false},
        {"Latin-1 next to UTF-8", QByteArray("\xE9\xC3\xA9\xE9"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString name = FileNameFromNative(r.bytes);
        EXPECT_EQ(NativeFileName(name), r.bytes);
        EXPECT_EQ(name == QString::fromUtf8(r.bytes), r.utf8);
        if (!r.utf8) {
            EXPECT_FALSE(name.contains(QChar(0xFFFD))) << "no byte is lost to U+FFFD";
        }
    }
    // Text of other origin is UTF-8; a stray high surrogate is U+FFFD.
    EXPECT_EQ(NativeFileName(QStringLiteral("日本.png")), QStringLiteral("日本.png").toUtf8());
    EXPECT_EQ(NativeFileName(QString(QChar(0xD800))), QByteArray("\xEF\xBF\xBD"));
}

TEST(FileNames, TheProfileKeepsANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.ini"));
    const QString latin1 = FileNameFromNative(QByteArray("/srv/caf\xE9.bmp"));
    IniProfile out(path);
    out.WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), latin1);
    out.WriteProfileString(QStringLiteral("TextTool"), QStringLiteral("lfFaceName"), QStringLiteral("宋体"));
    ASSERT_TRUE(out.Save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("File1=/srv/caf\xE9.bmp\n")) << "the name's own bytes";
    EXPECT_TRUE(bytes.contains("lfFaceName=\xE5\xAE\x8B\xE4\xBD\x93\n")) << "text stays UTF-8";
    IniProfile in(path);
    ASSERT_TRUE(in.Load());
    EXPECT_EQ(in.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")), latin1);
    EXPECT_EQ(in.GetProfileString(QStringLiteral("TextTool"), QStringLiteral("lfFaceName")), QStringLiteral("宋体"));
}

// The working folder and the names in it keep their bytes when a relative name is made
// absolute; ".", ".." and doubled slashes go, as they would from any other name.
TEST(FileNames, RelativeNamesBecomeAbsoluteByTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xE9j\xE0";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    struct Row {
        const char* what;
        QByteArray name;
        QByteArray absolute;
    } rows[] = {
        {"a Latin-1 name here", "caf\xE9.png", folder + "/caf\xE9.png"},
        {"through . and ..", "./sub/../caf\xE9.png", folder + "/caf\xE9.png"},
        {"the parent", "../x.bmp", QFile::encodeName(dir.path()) + "/x.bmp"},
        {"already absolute, doubled slash", "/srv//caf\xE9.png", "/srv/caf\xE9.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(NativeFileName(AbsoluteFileName(FileNameFromNative(r.name))), r.absolute);
    }
    EXPECT_EQ(FileNamePart(FileNameFromNative(folder + "/caf\xE9.png")), FileNameFromNative("caf\xE9.png"));
    EXPECT_EQ(::fchdir(back), 0);
    ::close(back);
    ::rmdir(folder.constData());  // Qt cannot name it to remove it
}

}  // namespace
