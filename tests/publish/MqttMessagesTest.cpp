// The payloads and topics as a subscriber receives them: built from the log line exactly as
// written, in either decimal separator, with no value as null and the UTC offset spelt out.
#include "publish/MqttMessages.h"

#include "base/Model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace MqttMessages;

TEST(MqttMessages, TimesCarryTheirOffsetFromUtc) {
    const QDate day(2022, 6, 1);
    const QTime at(8, 30, 15, 250);
    struct Row {
        int offsetSeconds;
        const char* expected;
    };
    for (const Row& r :
         {Row{7200, "2022-06-01T08:30:15.250+02:00"}, Row{0, "2022-06-01T08:30:15.250+00:00"},
          Row{-4 * 3600, "2022-06-01T08:30:15.250-04:00"},
          Row{5 * 3600 + 1800, "2022-06-01T08:30:15.250+05:30"}}) {
        EXPECT_EQ(isoTime(QDateTime(day, at, QTimeZone(r.offsetSeconds))), r.expected);
    }
}

TEST(MqttMessages, ARoundCarriesTheLineAsWritten) {
    const QStringList labels{"F1", "F2", "T\"7\\"};
    struct Row {
        LocaleFormat fs;
        QString line;
        QByteArray expected;
    };
    const Row rows[] = {
        {LocaleFormat(), "44713.354340\t12.50\t\t-3.00\t",
         R"({"time":"T","stamp":"44713.354340","values":{"F1":12.5,"F2":null,"T\"7\\":-3}})"},
        {LocaleFormat(QChar(',')), "44713,354340\t12,50\t1,234568E+07\t0,00\t",
         R"({"time":"T","stamp":"44713,354340","values":{"F1":12.5,"F2":12345680,"T\"7\\":0}})"},
        // A line shorter than the header (a meter added since) leaves the rest null.
        {LocaleFormat(), "44713.354340\t1.00\t",
         R"({"time":"T","stamp":"44713.354340","values":)"
         R"({"F1":1,"F2":null,"T\"7\\":null}})"},
    };
    for (const Row& r : rows) {
        const QByteArray payload =
            roundPayload("T", stampField(r.line), labels, valueFields(r.line), r.fs);
        EXPECT_EQ(payload, r.expected) << r.line.toStdString();
        QJsonParseError error;
        QJsonDocument::fromJson(payload, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    }
}

TEST(MqttMessages, AMeterStateSaysOkHighLowOrNodata) {
    struct Row {
        unsigned colour;
        QString field;
        const char* state;
    };
    for (const Row& r : {Row{StatusWhite, "5.00", "ok"}, Row{StatusYellow, "5.00", "ok"},
                         Row{StatusMagenta, "5.00", "ok"}, Row{StatusRed, "5.00", "high"},
                         Row{StatusBlue, "5.00", "low"}, Row{StatusCyan, "", "nodata"},
                         Row{StatusWhite, "", "nodata"}}) {
        EXPECT_EQ(meterState(r.colour, !r.field.isEmpty()), r.state) << r.colour;
    }
    EXPECT_EQ(meterPayload("T", "101.25", "scfm", "high", LocaleFormat()),
              R"({"time":"T","value":101.25,"unit":"scfm","state":"high"})");
    EXPECT_EQ(meterPayload("T", "", "degC", "nodata", LocaleFormat()),
              R"({"time":"T","value":null,"unit":"degC","state":"nodata"})");
}

TEST(MqttMessages, LabelsBecomeOneTopicLevel) {
    EXPECT_EQ(meterTopic("corvane/pc1", "Comp 3/Flow"), "corvane/pc1/meter/Comp 3_Flow");
    EXPECT_EQ(meterTopic("corvane/pc1", "A+B#1"), "corvane/pc1/meter/A_B_1");
    EXPECT_EQ(roundTopic("plant/house2"), "plant/house2/round");
    EXPECT_EQ(statusTopic("plant/house2"), "plant/house2/status");
}
