#pragma once
// The [Mqtt] section of Corvane.ini: where every logged round is published. A missing
// section or an empty Host means publishing is off.

#include <QString>
#include <QStringList>

struct MqttSettings {
    QString host;       // Host: the broker's name or address
    int port = 1883;    // Port
    QString topic;      // Topic: the base topic, corvane/<computer name> when not given
    QString userName;   // UserName
    QString password;   // Password: never written to any log
    QString caFile;     // CaFile: when set, TLS with the broker's certificate verified against it
    int bufferDays = 7; // BufferDays: how long rounds wait on disk for an absent broker

    bool enabled() const { return !host.isEmpty(); }
    bool tls() const { return !caFile.isEmpty(); }
    // "host:port", how the broker is named in the diagnostics log.
    QString broker() const { return host + QChar(':') + QString::number(port); }
    bool operator==(const MqttSettings&) const = default;

    // corvane/ and this computer's name.
    static QString defaultTopic();
    // Reads Corvane.ini in progDataDir. A value that is there but unusable gives the default
    // and a line in problems.
    static MqttSettings load(const QString& progDataDir, QStringList* problems = nullptr);
    // Writes the [Mqtt] section and leaves every other line of the file as it was. An empty
    // topic is written empty (the default applies).
    bool save(const QString& progDataDir) const;
};

inline constexpr int MqttMaxBufferDays = 3650;
