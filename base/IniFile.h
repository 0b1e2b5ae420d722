#pragma once
// A small INI file: [Section] headers and Key=Value lines, with section and key names
// compared without regard to case (so "AdConfig" finds "ADConfig"). Comment lines (; or #)
// are kept in their places when the file is written again.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class IniFile {
public:
    // Loads the file; a missing or unreadable file gives an empty INI.
    static IniFile load(const QString& path);

    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    int intValue(const QString& section, const QString& key, int def) const;
    bool contains(const QString& section, const QString& key) const;
    // A whole number that `valid` accepts (base 0: decimal or 0x… hexadecimal). A missing key
    // gives def silently; a value that is there but unusable gives def and a line in problems.
    int number(const QString& section, const QString& key, int def,
               const std::function<bool(qlonglong)>& valid, QStringList& problems,
               int base = 10) const;
    QStringList keys(const QString& section) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void remove(const QString& section, const QString& key);

    // Writes the whole file atomically; false when it could not be written.
    bool save(const QString& path) const;

    // The line that names an unusable value and what is used instead.
    static QString unusable(const QString& section, const QString& key, const QString& text,
                            const QString& used);

private:
    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
    };
    const Section* find(const QString& section) const;
    Section& sectionFor(const QString& section); // found or added
    std::vector<Section> sections_;
};
