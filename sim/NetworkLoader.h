#pragma once
// Fills the simulated network from the meter library and the adapter configuration, and
// from meters given on the command line.

#include "sim/SimNetwork.h"
#include "sim/SimOptions.h"

#include <QStringList>

// What a meter of this library row answers.
MeterModel modelFromLibraryRow(const QStringList& row);

// Adds every meter the options name. False, with the reason, when a file or a meter entry
// cannot be used.
bool loadNetwork(SimNetwork& network, const SimOptions& options, QString* error);
