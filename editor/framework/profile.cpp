// profile.cpp: IniProfile.
#include "editor/framework/profile.h"

#include "editor/framework/file_names.h"
#include "kit/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The sections are cleared first, so a reload never merges with earlier contents; a failed open
// returns false with the profile already empty.
bool IniProfile::Load()
{
    m_sections.clear();
    QFile file(m_path);
    if (!file.exists()) return true;
    // A FIFO or device in the profile's place is refused rather than waited on at start-up.
    if (!OpenFileForReading(file, m_path)) return false;
    FromText(FileNameFromNative(file.readAll()));  // note 5
    return true;
}

bool IniProfile::Save() const
{
    // A profile without a path cannot be saved.
    if (m_path.isEmpty()) return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Written whole and renamed over the old profile (kit/safe_file.h): a full disk or a crash
    // never leaves half a profile.
    const QByteArray text = NativeFileName(ToText());  // note 5
    return WriteFileSafely(QFile::encodeName(m_path).constData(), text.constData(), size_t(text.size()));
}

// Lines split on '\n' with a trailing '\r' dropped, so CRLF files read the same. Blank lines, ';'
// comments, lines before the first section header and lines without '=' are skipped. Keys are
// trimmed but values are not: "Size = 12" gives key "Size" and value " 12".
void IniProfile::FromText(const QString& text)
{
    m_sections.clear();
    Section* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            // For "[Main]" the close bracket is at 2 and mid(1, 1) gives "Main"; without a ']' the
            // rest of the line is the name, so "[Main" also gives "Main".
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // A repeated header, in any case, continues the first section of that name instead of
            // making a second one.
            current = &SectionFor(name);
            continue;
        }
        if (!current) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        // Note 3: the first entry of a key wins, as a profile reader finds it first.
        bool seen = false;
        for (const Entry& e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) seen = true;
        if (!seen) current->entries.push_back({key, value});
    }
}

QString IniProfile::ToText() const
{
    QString out;
    // Only headers and key=value lines are written, so comments and blank lines of a loaded file
    // are not kept by Save.
    for (const Section& s : m_sections) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries) out += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
    }
    return out;
}

// SectionFor merges headers of the same name, so the first matching section is the only one.
const IniProfile::Entry* IniProfile::Find(const QString& section, const QString& key) const
{
    for (const Section& s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const Entry& e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return &e;
    }
    return nullptr;
}

// New sections are appended, keeping first-seen order; the returned reference is valid only until
// another section is added.
IniProfile::Section& IniProfile::SectionFor(const QString& section)
{
    for (Section& s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) return s;
    m_sections.push_back({section, {}});
    return m_sections.back();
}

bool IniProfile::HasKey(const QString& section, const QString& key) const
{
    return Find(section, key) != nullptr;
}

int IniProfile::GetProfileInt(const QString& section, const QString& key, int defaultValue) const
{
    const Entry* e = Find(section, key);
    if (!e) return defaultValue;
    // Note 2: sign and leading digits; the value wraps to 32 bits like the stored word.
    const QString v = e->value.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) {
        negative = v[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= v.size() || !v[i].isDigit()) return defaultValue;
    uint32_t n = 0;
    // QChar::isDigit accepts any Unicode decimal digit, and digitValue gives its value.
    for (; i < v.size() && v[i].isDigit(); ++i) n = n * 10u + uint32_t(v[i].digitValue());
    // Negation in unsigned arithmetic: "-5" gives 4294967291, which the int32_t cast turns back
    // into -5.
    if (negative) n = 0u - n;
    return int(int32_t(n));
}

QString IniProfile::GetProfileString(const QString& section, const QString& key,
                                     const QString& defaultValue) const
{
    const Entry* e = Find(section, key);
    return e ? e->value : defaultValue;
}

void IniProfile::WriteProfileInt(const QString& section, const QString& key, int value)
{
    WriteProfileString(section, key, QString::number(value));
}

void IniProfile::WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    Section& s = SectionFor(section);
    QString clean = value;
    // A line break would split the entry; the profile keeps one line per key.
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // An existing key keeps its position and its stored spelling; only the value changes.
    for (Entry& e : s.entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = clean;
            return;
        }
    s.entries.push_back({key, clean});
}

QString IniProfile::ProfilePath(const QString& appName)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require, so for appName "app" the
    // path becomes the home folder's .config/app/app.ini.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + appName + QLatin1Char('/') + appName + QStringLiteral(".ini");
}
