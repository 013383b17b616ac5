// language.h: the user-interface language, chosen from the locale.
//
//   Language                 English, Traditional Chinese, Simplified Chinese
//   LanguageFromEnvironment  the language the locale asks for, read as gettext reads it
//   LanguageFromLocaleName   zh_TW / zh_HK / zh_MO (and zh_Hant) -> Traditional, other zh ->
//                            Simplified, else English
//   LanguageMask             one bit per language, for per-language resource data
//   LanguageSuffix           "en", "zh_TW", "zh_CN" (the translation file suffixes)
//   QtTranslatorFor          Qt's own texts in a language (standard dialogs, button names)
#pragma once

#include <QString>
#include <QTranslator>

#include <cstdint>
#include <memory>

enum class Language { English = 0, TraditionalChinese = 1, SimplifiedChinese = 2 };

constexpr uint32_t LanguageMask(Language l) { return 1u << uint32_t(l); }
constexpr uint32_t kAllLanguages = 0x7;
constexpr uint32_t kEnglishOnly = LanguageMask(Language::English);
constexpr uint32_t kChineseOnly = LanguageMask(Language::TraditionalChinese) | LanguageMask(Language::SimplifiedChinese);

Language LanguageFromLocaleName(const QString& name);
// Notes:
//  1. The messages locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not
//     empty; none, "C" and "POSIX" are the untranslated locale: English, and LANGUAGE is
//     not read (as gettext does, so that scripts run under LC_ALL=C see the same texts;
//     "C.UTF-8" is a locale of its own and reads LANGUAGE).
//  2. Otherwise LANGUAGE, when it lists anything, decides: its entries are taken in order,
//     empty ones skipped; the first entry in a language the programs have texts for
//     (English or Chinese) is the language, a "C" entry is English, and entries of other
//     languages are passed over. A list with none of them gives English, the untranslated
//     texts. Without LANGUAGE the messages locale itself names the language.
Language LanguageFromEnvironment();
QString LanguageSuffix(Language l);
// Qt's own texts for a language: the file dialogs, the overwrite question and the standard
// buttons of message boxes, which the system would show in the user's language. They come from
// Debian's Qt translations (qtbase_zh_CN, qtbase_zh_TW); null for English or when the
// translation is not installed, and the standard dialogs then stay English.
std::unique_ptr<QTranslator> QtTranslatorFor(Language l);
