/*
 * Keeps an INI file in memory as ordered sections, each an ordered list of key-value pairs, with
 * comment lines stored as entries whose key is empty. load fills it line by line, lookups walk the
 * lists comparing names case-insensitively, and save writes everything back in the same order, so
 * reading, changing and saving keeps notes and layout.
 */
#include "base/IniFile.h"

#include "base/TextFile.h"

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

IniFile IniFile::load(const QString& path) {
    IniFile ini;
    const auto lines = TextFile::readLines(path);
    if (!lines) return ini;
    Section* current = nullptr;
    for (const QString& raw : *lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // A comment before any header goes to the nameless section, created at that moment and so
        // placed first; save writes that section with no header.
        if (line.startsWith(QChar(';')) || line.startsWith(QChar('#'))) {
            // Kept where it stands, so that a file the program rewrites keeps its notes.
            (current ? *current : ini.sectionFor(QString())).entries.emplace_back(QString(), line);
            continue;
        }
        // "[ Pumps ]" names section "Pumps"; a header repeated later returns to the section
        // already made, so its keys merge.
        if (line.startsWith(QChar('[')) && line.endsWith(QChar(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = &ini.sectionFor(name);
            continue;
        }
        const qsizetype eq = line.indexOf(QChar('='));
        // Lines with no '=', starting with '=', or holding a key before any header are dropped.
        if (eq <= 0 || !current) continue;
        const QString key = line.left(eq).trimmed();
        const QString val = line.mid(eq + 1).trimmed();
        // A key repeated within a section keeps its first position but takes the last value: "A=1"
        // then "a=2" leaves one entry A=2.
        bool replaced = false;
        for (auto& e : current->entries) {
            if (sameName(e.first, key)) {
                e.second = val;
                replaced = true;
                break;
            }
        }
        if (!replaced) current->entries.emplace_back(key, val);
    }
    return ini;
}

const IniFile::Section* IniFile::find(const QString& section) const {
    for (const Section& s : sections_) {
        if (sameName(s.name, section)) return &s;
    }
    return nullptr;
}

IniFile::Section& IniFile::sectionFor(const QString& section) {
    for (Section& s : sections_) {
        if (sameName(s.name, section)) return s;
    }
    sections_.push_back({section, {}});
    return sections_.back();
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = find(section)) {
        for (const auto& e : s->entries) {
            if (sameName(e.first, key)) return e.second;
        }
    }
    return def;
}

// A missing key gives empty text, which fails toInt, so def; so does text such as "12x".
int IniFile::intValue(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int v = value(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    if (const Section* s = find(section)) {
        for (const auto& e : s->entries) {
            if (sameName(e.first, key)) return true;
        }
    }
    return false;
}

int IniFile::number(const QString& section, const QString& key, int def,
                    const std::function<bool(qlonglong)>& valid, QStringList& problems,
                    int base) const {
    // A missing key is silent, but a key that is present with empty text is reported, since ""
    // fails to parse.
    if (!contains(section, key)) return def;
    const QString text = value(section, key).trimmed();
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, base);
    // valid sees the whole 64-bit value before the cast to int, so its test decides what reaches
    // the caller.
    if (ok && valid(v)) return static_cast<int>(v);
    problems << unusable(section, key, text, QString::number(def));
    return def;
}

QString IniFile::unusable(const QString& section, const QString& key, const QString& text,
                          const QString& used) {
    return QStringLiteral("[%1] %2=%3 is not a usable value - %4 used")
        .arg(section, key, text, used);
}

// Comment entries have an empty key and are skipped, so only real keys come back, in file order.
QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = find(section)) {
        for (const auto& e : s->entries) {
            if (!e.first.isEmpty()) out << e.first;
        }
    }
    return out;
}

// An unknown key is added at the end of its section, and an unknown section at the end of the
// file.
void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    for (auto& e : sectionFor(section).entries) {
        if (sameName(e.first, key)) {
            e.second = value;
            return;
        }
    }
    sectionFor(section).entries.emplace_back(key, value);
}

void IniFile::remove(const QString& section, const QString& key) {
    for (Section& s : sections_) {
        if (!sameName(s.name, section)) continue;
        std::erase_if(s.entries, [&](const auto& e) { return sameName(e.first, key); });
    }
}

bool IniFile::save(const QString& path) const {
    QStringList lines;
    for (const Section& s : sections_) {
        // Blank lines read in are dropped, so this single blank line between sections is the only
        // spacing written.
        if (!lines.isEmpty()) lines << QString();
        if (!s.name.isEmpty())
            lines << QChar('[') + s.name + QChar(']'); // not the notes before any
        for (const auto& e : s.entries)
            lines << (e.first.isEmpty() ? e.second : e.first + QChar('=') + e.second);
    }
    return TextFile::writeLines(path, lines);
}
