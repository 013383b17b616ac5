// plenwick_texts.h: Plenwick's two text sets and the choice between them.
//
//   PlenwickTextSet           Default (English dialog texts, Simplified-Chinese messages) or
//                             TraditionalChinese
//   TextSetFromLocaleName     zh_TW, zh_HK and zh_MO (and zh_Hant) take Traditional Chinese,
//                             anything else the default
//   TextSetFromEnvironment    the language of LANGUAGE and the messages locale as gettext reads
//                             them (the suite's language rule, editor/framework/language.h)
//   InstallPlenwickTranslator loads the translation of a text set into the application
//   InstallQtTexts            loads Qt's own texts (file dialogs, message box buttons) in the
//                             user's language, Simplified Chinese included
//
// The default texts are the source texts of the program; Traditional Chinese comes from
// resources/plenwick/plenwick_zh_TW.ts, compiled into the program.
#pragma once

#include "editor/framework/language.h"

#include <QString>

class QCoreApplication;

enum class PlenwickTextSet { Default, TraditionalChinese };

PlenwickTextSet TextSetFromLocaleName(const QString& name);
PlenwickTextSet TextSetFromEnvironment();
// True when the texts are in place (always for the default set). The translator belongs to app.
bool InstallPlenwickTranslator(QCoreApplication& app, PlenwickTextSet set);
// The standard dialogs in the user's language (LanguageFromEnvironment), as the system would
// show them: also for the default text set, whose own texts stay English and Simplified
// Chinese. False when Qt's translation for it is not installed. The translator belongs to app.
bool InstallQtTexts(QCoreApplication& app, Language language);
