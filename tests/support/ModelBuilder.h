#pragma once
// Builds a runtime model by hand for tests that need adapters and meters without going
// through a configuration file.

#include "base/Model.h"

// Adds an adapter ("TCP", " A : 127.0.0.5", …) and returns its index.
int addAdapter(Model& m, const QString& type, const QString& entry);
// Adds a meter to an adapter and to the column order; limits default to "none set".
void addMeter(Model& m, int adapter, const QString& label, const QString& mpType, int number,
              double lLim = NoLowerLimit, double uLim = NoUpperLimit);
// Selects parameter slots: each entry is an MPID; a non-empty cumulative name gives the slot
// a totaliser.
void selectParams(Model& m, const QList<QPair<QString, QString>>& mpidAndCumulativeName);
