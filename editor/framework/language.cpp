// language.cpp: LanguageFromLocaleName, LanguageFromEnvironment, LanguageSuffix.
#include "editor/framework/language.h"

#include <QStringList>

Language LanguageFromLocaleName(const QString& name)
{
    const QString n = name.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!n.startsWith(QLatin1String("zh"))) return Language::English;
    if (n.startsWith(QLatin1String("zh_tw")) || n.startsWith(QLatin1String("zh_hk")) ||
        n.contains(QLatin1String("hant")))
        return Language::TraditionalChinese;
    return Language::SimplifiedChinese;
}

Language LanguageFromEnvironment()
{
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(var);
        if (value.isEmpty()) continue;
        value = value.split(QLatin1Char(':')).first();
        if (value.isEmpty()) continue;
        return LanguageFromLocaleName(value);
    }
    return Language::English;
}

QString LanguageSuffix(Language l)
{
    switch (l) {
    case Language::TraditionalChinese: return QStringLiteral("zh_TW");
    case Language::SimplifiedChinese: return QStringLiteral("zh_CN");
    default: return QStringLiteral("en");
    }
}
