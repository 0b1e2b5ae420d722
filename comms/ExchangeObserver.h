#pragma once
// Where an exchange engine tells what happened on its link. Comms never shows anything
// itself: the communications object stands behind this, writing the diagnostics log once
// per outage, and hands on the messages meant for the user to whoever the application
// chose to show them.

#include "base/ErrorAccounting.h"

#include <QString>

class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;

    // source (a port, an adapter, a meter on it) answered: its outage, if any, ends.
    virtual void answered(const QString& source) = 0;
    // What failed at source, told once per outage of source for each kind.
    virtual void failedOnce(const QString& source, const QString& kind, const QString& text,
                            const QString& detail, ErrorLevel level) = 0;
    // A failure told each time it happens.
    virtual void failed(const QString& text, const QString& detail, ErrorLevel level) = 0;
    // A request the link refused, told to the user who made it.
    virtual void refused(const QString& text) = 0;
};
