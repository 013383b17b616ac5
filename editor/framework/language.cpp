// language.cpp: LanguageFromLocaleName, LanguageFromEnvironment, LanguageSuffix, QtTranslatorFor.
#include "editor/framework/language.h"

#include <QLibraryInfo>
#include <QStringList>

namespace {

QString Normalized(const QString& name) { return name.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_')); }

// "C" and "POSIX" are the untranslated locale ("C.UTF-8" is a locale of its own).
bool IsCLocale(const QString& name)
{
    const QString n = name.trimmed();
    return n == QLatin1String("C") || n == QLatin1String("POSIX");
}

// The language part of a locale name ("zh" of "zh_TW.UTF-8").
QString LanguagePart(const QString& name)
{
    QString n = Normalized(name);
    for (QChar stop : {QLatin1Char('_'), QLatin1Char('.'), QLatin1Char('@')}) n = n.section(stop, 0, 0);
    return n;
}

// Whether the programs have texts for the language of a LANGUAGE entry: English (the
// source texts) and Chinese.
bool HasTexts(const QString& entry)
{
    const QString language = LanguagePart(entry);
    return language == QLatin1String("en") || language == QLatin1String("zh");
}

}  // namespace

Language LanguageFromLocaleName(const QString& name)
{
    const QString n = Normalized(name);
    if (LanguagePart(n) != QLatin1String("zh")) return Language::English;
    if (n.startsWith(QLatin1String("zh_tw")) || n.startsWith(QLatin1String("zh_hk")) ||
        n.startsWith(QLatin1String("zh_mo")) || n.contains(QLatin1String("hant")))
        return Language::TraditionalChinese;
    return Language::SimplifiedChinese;
}

Language LanguageFromEnvironment()
{
    // Note 1: the messages locale.
    QString locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = qEnvironmentVariable(var).trimmed();
        if (!locale.isEmpty()) break;
    }
    if (locale.isEmpty() || IsCLocale(locale)) return Language::English;
    // Note 2: LANGUAGE, a list of preferences, comes before the locale.
    const QStringList preferences = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    bool listed = false;
    for (const QString& entry : preferences) {
        if (entry.trimmed().isEmpty()) continue;
        listed = true;
        if (IsCLocale(entry)) return Language::English;
        if (HasTexts(entry)) return LanguageFromLocaleName(entry);
    }
    if (listed) return Language::English;
    return LanguageFromLocaleName(locale);
}

QString LanguageSuffix(Language l)
{
    switch (l) {
    case Language::TraditionalChinese: return QStringLiteral("zh_TW");
    case Language::SimplifiedChinese: return QStringLiteral("zh_CN");
    default: return QStringLiteral("en");
    }
}

std::unique_ptr<QTranslator> QtTranslatorFor(Language l)
{
    if (l == Language::English) return nullptr;
    auto qt = std::make_unique<QTranslator>();
    if (!qt->load(QStringLiteral("qtbase_") + LanguageSuffix(l), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return qt;
}
