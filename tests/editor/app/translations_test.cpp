// The editor's texts in its two Chinese interfaces: the Linguist files hold every text the
// sources translate (the generator, run afresh, gives the committed files), and every one of
// them has a finished Traditional and Simplified text, as the program loads them, except the
// texts that stay English everywhere.
#include "tests/editor/app/english_everywhere.h"

#include "editor/framework/language.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

const QString kTranslations = QStringLiteral(SUITE_SOURCE_DIR "/resources/pictrel/translations/");

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// (context, source) of every message of a Linguist file, in file order.
std::vector<std::pair<QString, QString>> Messages(const QString& path)
{
    std::vector<std::pair<QString, QString>> found;
    QXmlStreamReader xml(ReadAll(path));
    QString context;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        if (xml.name() == QLatin1String("source")) found.emplace_back(context, xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return found;
}

bool StaysEnglish(const QString& context, const QString& source)
{
    for (const auto& [c, s] : kEnglishEverywhere)
        if (context == QLatin1String(c) && source == QString::fromUtf8(s)) return true;
    return false;
}

}  // namespace

TEST(Translations, TheLinguistFilesHoldEveryTextTheSourcesTranslate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess generator;
    generator.start(QStringLiteral("python3"),
                    {QStringLiteral(SUITE_SOURCE_DIR "/resources/pictrel/tools/make_translations.py"),
                     QStringLiteral("--out"), out.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    // Status 1: a text without Chinese that is not meant to stay English, or a tr() the
    // generator cannot place.
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    for (const char* language : {"en", "zh_TW", "zh_CN"}) {
        const QString name = QStringLiteral("pictrel_%1.ts").arg(QLatin1String(language));
        EXPECT_EQ(ReadAll(out.path() + QLatin1Char('/') + name), ReadAll(kTranslations + name))
            << name.toStdString() << " is not what the sources give: run resources/pictrel/tools/make_translations.py";
    }
}

TEST(Translations, EveryTextHasItsChineseInBothInterfaces)
{
    const std::vector<std::pair<QString, QString>> texts = Messages(kTranslations + QStringLiteral("pictrel_en.ts"));
    ASSERT_GT(texts.size(), 500u);
    std::set<std::pair<QString, QString>> listed(texts.begin(), texts.end());
    for (const auto& [context, source] : kEnglishEverywhere)
        EXPECT_TRUE(listed.count({QLatin1String(context), QString::fromUtf8(source)})) << context << ": " << source
                                                                                       << " is no text of the editor";

    struct Expected {
        const char* what;
        const char* context;
        const char* source;
        const char* traditional;
        const char* simplified;
    };
    // The refusals of an allocation that fails, each in its own part of the program.
    const Expected rows[] = {
        {"a download", "CDownloadFromUrlDlg", "Not enough memory for the download", "記憶體不足，無法下載",
         "内存不足，无法下载"},
        {"a scan", "CTwain", "Not enough memory for the scan.", "記憶體不足，無法掃描。", "内存不足，无法扫描。"},
        {"any command", "CWinApp", "Not enough memory for this command.", "記憶體不足，無法執行這個命令。",
         "内存不足，无法执行此命令。"},
        {"the undo step", "CommandWorker", "Not enough memory for the undo step", "記憶體不足,無法建立復原步驟",
         "内存不足,无法创建撤销步骤"},
    };
    for (Language language : {Language::TraditionalChinese, Language::SimplifiedChinese}) {
        SCOPED_TRACE(LanguageSuffix(language).toStdString());
        // As the program loads its texts.
        QTranslator translator;
        ASSERT_TRUE(translator.load(QStringLiteral(":/pictrel/translations/pictrel_") + LanguageSuffix(language)));
        int untranslated = 0;
        for (const auto& [context, source] : texts) {
            const QString text = translator.translate(context.toUtf8().constData(), source.toUtf8().constData());
            if (StaysEnglish(context, source)) {
                EXPECT_TRUE(text.isEmpty()) << context.toStdString() << ": " << source.toStdString() << " stays English";
            } else if (text.isEmpty()) {
                ADD_FAILURE() << context.toStdString() << ": " << source.toStdString() << " has no Chinese";
                ++untranslated;
            }
        }
        EXPECT_EQ(untranslated, 0);
        for (const Expected& r : rows) {
            const char* expected = language == Language::TraditionalChinese ? r.traditional : r.simplified;
            EXPECT_EQ(translator.translate(r.context, r.source), QString::fromUtf8(expected)) << r.what;
        }
    }
}
