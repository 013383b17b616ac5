// plenwick_texts.cpp: choosing and loading Plenwick's text set.
#include "pdfbuilder/plenwick_texts.h"

#include "editor/framework/language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

// Plenwick has two text sets: Traditional Chinese, and the default for every other language
// (its messages are Chinese anyway).
PlenwickTextSet TextSetOf(Language language)
{
    return language == Language::TraditionalChinese ? PlenwickTextSet::TraditionalChinese : PlenwickTextSet::Default;
}

}  // namespace

PlenwickTextSet TextSetFromLocaleName(const QString& name)
{
    return TextSetOf(LanguageFromLocaleName(name));
}

PlenwickTextSet TextSetFromEnvironment()
{
    return TextSetOf(LanguageFromEnvironment());
}

bool InstallPlenwickTranslator(QCoreApplication& app, PlenwickTextSet set)
{
    if (set == PlenwickTextSet::Default) return true;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/i18n/plenwick_zh_TW.qm"))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

bool InstallQtTexts(QCoreApplication& app, Language language)
{
    if (language == Language::English) return true;
    std::unique_ptr<QTranslator> qt = QtTranslatorFor(language);
    if (!qt) return false;
    app.installTranslator(qt.get());
    qt.release()->setParent(&app);
    return true;
}
