// profile.h: the application's INI profile, our own reader and writer.
//
//   IniProfile         sections of key=value lines, read from and written to one file
//   ProfilePath        $XDG_CONFIG_HOME/<app>/<app>.ini (default ~/.config/<app>/<app>.ini)
//
// Notes:
//  1. Sections and keys keep the order in which they were first read or written; a section
//     named "General" is an ordinary section (QSettings would not keep it so).
//  2. Integers are written as signed decimal ("%d"); reading takes an optional sign and the
//     decimal digits that follow, so "-5" reads as -5; text that does not start with a
//     number gives the default, as does a missing key or file.
//  3. Strings are stored as UTF-8, taken verbatim from after the first '=' to the end of
//     the line (no quoting, no escapes); keys and section names are compared ignoring case.
//  4. Writing replaces the file through a temporary file in the same folder, so a crash
//     while writing keeps the previous settings.
//  5. The file is read and written with the file-name rule of file_names.h: bytes that are
//     not UTF-8 (a recent file named in Latin-1) come back as they were written.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class IniProfile {
public:
    IniProfile() = default;
    explicit IniProfile(QString path) : m_path(std::move(path)) {}

    const QString& Path() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }

    // Reads the file; a missing file leaves the profile empty and is no failure.
    bool Load();
    // Writes the file, creating its folder when needed.
    bool Save() const;

    int GetProfileInt(const QString& section, const QString& key, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& key,
                             const QString& defaultValue = QString()) const;
    void WriteProfileInt(const QString& section, const QString& key, int value);
    void WriteProfileString(const QString& section, const QString& key, const QString& value);
    bool HasKey(const QString& section, const QString& key) const;

    QString ToText() const;
    void FromText(const QString& text);

    static QString ProfilePath(const QString& appName);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Entry* Find(const QString& section, const QString& key) const;
    Section& SectionFor(const QString& section);

    QString m_path;
    std::vector<Section> m_sections;
};
