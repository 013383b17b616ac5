// language.h: the user-interface language, chosen from the locale.
//
//   Language                 English, Traditional Chinese, Simplified Chinese
//   LanguageFromEnvironment  LANGUAGE, LC_ALL, LC_MESSAGES, LANG, first one set wins
//   LanguageFromLocaleName   zh_TW / zh_HK -> Traditional, other zh -> Simplified, else English
//   LanguageMask             one bit per language, for per-language resource data
//   LanguageSuffix           "en", "zh_TW", "zh_CN" (the translation file suffixes)
#pragma once

#include <QString>

#include <cstdint>

enum class Language { English = 0, TraditionalChinese = 1, SimplifiedChinese = 2 };

constexpr uint32_t LanguageMask(Language l) { return 1u << uint32_t(l); }
constexpr uint32_t kAllLanguages = 0x7;
constexpr uint32_t kEnglishOnly = LanguageMask(Language::English);
constexpr uint32_t kChineseOnly = LanguageMask(Language::TraditionalChinese) | LanguageMask(Language::SimplifiedChinese);

Language LanguageFromLocaleName(const QString& name);
// LANGUAGE may hold a colon-separated list; its first entry counts. "C" and "POSIX" are English.
Language LanguageFromEnvironment();
QString LanguageSuffix(Language l);
