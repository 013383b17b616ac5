// IniProfile: reading, writing, the "General" section kept as written, signed numbers,
// defaults for missing or malformed values, and the file round trip.
#include "editor/framework/profile.h"
#include "tests/kit/unblocked_child.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// 650 is the default passed to each lookup. It comes back for a missing key, an empty value, or a
// value with no leading digits. "wide" is read as an unsigned 32-bit word and cast, so 4294967295
// gives -1. "left" also exists in [Other] with 1, yet the Screen lookup gives -5: sections do not
// mix.
TEST(IniProfile, IntegersTable)
{
    IniProfile p;
    p.FromText(QStringLiteral("[Screen]\nleft=-5\ntop= 17 \nright=+9\nbottom=abc\nwide=4294967295\n"
                              "trail=12xyz\nempty=\n[Other]\nleft=1\n"));
    struct Row {
        const char* what;
        const char* key;
        int expected;
    } rows[] = {
        {"negative numbers are restored", "left", -5},
        {"blanks around the number", "top", 17},
        {"a plus sign", "right", 9},
        {"text that is no number gives the default", "bottom", 650},
        {"an unsigned word wraps to its signed value", "wide", -1},
        {"leading digits count, the rest is ignored", "trail", 12},
        {"an empty value gives the default", "empty", 650},
        {"a missing key gives the default", "missing", 650},
    };
    for (const Row& r : rows)
        EXPECT_EQ(p.GetProfileInt(QStringLiteral("Screen"), QString::fromLatin1(r.key), 650), r.expected) << r.what;
    // Both section and key names match regardless of case.
    EXPECT_EQ(p.GetProfileInt(QStringLiteral("screen"), QStringLiteral("LEFT"), 0), -5) << "names ignore case";
}

// The "sub" folder does not exist yet, so a successful Save has created it. Writing DocType again
// keeps its place and replaces its value. A value containing " = " comes back whole, so only the
// first '=' splits key from value.
TEST(IniProfile, GeneralSectionAndStringsSurviveTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/pictrel.ini");
    IniProfile out(path);
    out.WriteProfileInt(QStringLiteral("General"), QStringLiteral("DocType"), -1);
    out.WriteProfileString(QStringLiteral("TextTool"), QStringLiteral("lfFaceName"), QStringLiteral("文泉驿 = Mono"));
    out.WriteProfileInt(QStringLiteral("General"), QStringLiteral("MenuStyle"), 0);
    out.WriteProfileInt(QStringLiteral("General"), QStringLiteral("DocType"), 4);  // replaces
    ASSERT_TRUE(out.Save());
    EXPECT_EQ(out.ToText(), QStringLiteral("[General]\nDocType=4\nMenuStyle=0\n[TextTool]\nlfFaceName=文泉驿 = Mono\n"));

    IniProfile in(path);
    ASSERT_TRUE(in.Load());
    EXPECT_EQ(in.GetProfileInt(QStringLiteral("General"), QStringLiteral("DocType"), 0), 4);
    EXPECT_EQ(in.GetProfileString(QStringLiteral("TextTool"), QStringLiteral("lfFaceName")), QStringLiteral("文泉驿 = Mono"));

    // Loading a file that does not exist succeeds and leaves the profile empty.
    IniProfile missing(dir.path() + QStringLiteral("/none.ini"));
    EXPECT_TRUE(missing.Load()) << "a missing file is an empty profile";
    EXPECT_EQ(missing.GetProfileInt(QStringLiteral("General"), QStringLiteral("MenuStyle"), 1), 1);
}

// A FIFO in the profile's place does not hold the program's start: it is refused at once (in a
// child, so that a regression fails instead of hanging), and the profile stays empty.
TEST(IniProfile, APipeInTheProfilesPlaceIsNotWaitedOn)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/pictrel.ini");
    // Opening a FIFO for reading would wait until some writer opens it, which no one here does.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // RunUnblocked runs the lambda in a child and returns its status. Per the failure message,
    // -SIGALRM means the child was stopped while waiting.
    const int result = RunUnblocked([&] {
        IniProfile p(path);
        return !p.Load() && !p.HasKey(QStringLiteral("General"), QStringLiteral("MenuStyle")) ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "-" << SIGALRM << ": the profile was waited on";
}

TEST(IniProfile, PathFollowsXdgConfigHome)
{
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-test");
    EXPECT_EQ(IniProfile::ProfilePath(QStringLiteral("pictrel")), QStringLiteral("/tmp/cfg-test/pictrel/pictrel.ini"));
    // A relative value is ignored, and the path falls back to .config in the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_TRUE(IniProfile::ProfilePath(QStringLiteral("pictrel")).endsWith(QStringLiteral("/.config/pictrel/pictrel.ini")));
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
