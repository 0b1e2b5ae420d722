// The payloads and topics as a subscriber receives them: built from the round's record with
// the stamp as written, no value as null and the UTC offset spelt out.
#include "publish/MqttMessages.h"

#include "base/Model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace MqttMessages;

// isoTime writes the clock time to the millisecond and then the offset as sign, hours and minutes,
// so a zero offset reads +00:00 and 5 * 3600 + 1800 seconds reads +05:30.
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

TEST(MqttMessages, ARoundCarriesItsValuesAsLogged) {
    // The third label holds a quote and a backslash, so the expected key shows both escaped.
    const QStringList labels{"F1", "F2", "T\"7\\"};
    struct Row {
        QString stamp;
        std::vector<std::optional<double>> values;
        QByteArray expected;
    };
    // The stamp is passed through as given, comma included, and whole values lose their fraction:
    // -3.0 is written -3 and 12345680.0 as 12345680.
    const Row rows[] = {
        {"44713.354340",
         {12.5, std::nullopt, -3.0},
         R"({"time":"T","stamp":"44713.354340","values":{"F1":12.5,"F2":null,"T\"7\\":-3}})"},
        {"44713,354340",
         {12.5, 12345680.0, 0.0},
         R"({"time":"T","stamp":"44713,354340","values":{"F1":12.5,"F2":12345680,"T\"7\\":0}})"},
        // A round shorter than the labels (a meter added since) leaves the rest null.
        {"44713.354340",
         {1.0},
         R"({"time":"T","stamp":"44713.354340","values":)"
         R"({"F1":1,"F2":null,"T\"7\\":null}})"},
    };
    for (const Row& r : rows) {
        RoundRecord round;
        for (const std::optional<double>& v : r.values)
            round.meters.push_back({v, std::nullopt, LimitState::Ok});
        const QByteArray payload = roundPayload("T", r.stamp, labels, round);
        EXPECT_EQ(payload, r.expected) << r.stamp.toStdString();
        // Parsing the payload back shows the text built by hand is well-formed JSON, escapes
        // included.
        QJsonParseError error;
        QJsonDocument::fromJson(payload, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    }
}

TEST(MqttMessages, AMeterStateSaysOkHighLowOrNodata) {
    struct Row {
        std::optional<LimitState> state;
        std::optional<double> value;
        const char* expected;
    };
    // WasOut and NoLimits read as ok, and a missing value reads nodata whatever the state, as does
    // a missing state.
    for (const Row& r :
         {Row{LimitState::Ok, 5.0, "ok"}, Row{LimitState::WasOut, 5.0, "ok"},
          Row{LimitState::NoLimits, 5.0, "ok"}, Row{LimitState::High, 5.0, "high"},
          Row{LimitState::Low, 5.0, "low"}, Row{LimitState::NoData, std::nullopt, "nodata"},
          Row{LimitState::Ok, std::nullopt, "nodata"}, Row{std::nullopt, std::nullopt, "nodata"}}) {
        EXPECT_EQ(meterState({r.value, std::nullopt, r.state}), r.expected) << r.expected;
    }
    // A missing value is written as null, with the unit and state kept.
    EXPECT_EQ(meterPayload("T", 101.25, "scfm", "high"),
              R"({"time":"T","value":101.25,"unit":"scfm","state":"high"})");
    EXPECT_EQ(meterPayload("T", std::nullopt, "degC", "nodata"),
              R"({"time":"T","value":null,"unit":"degC","state":"nodata"})");
}

TEST(MqttMessages, LabelsBecomeOneTopicLevel) {
    // Slash, + and # in a label each become an underscore, keeping the label one topic level
    // without wildcards, while spaces stay.
    EXPECT_EQ(meterTopic("corvane/pc1", "Comp 3/Flow"), "corvane/pc1/meter/Comp 3_Flow");
    EXPECT_EQ(meterTopic("corvane/pc1", "A+B#1"), "corvane/pc1/meter/A_B_1");
    EXPECT_EQ(roundTopic("plant/house2"), "plant/house2/round");
    EXPECT_EQ(statusTopic("plant/house2"), "plant/house2/status");
}
