#pragma once
// A small meter library for tests of the meter network: MPID 1 is the maker's flow meter
// (flow in tenths at input 0, usage "F" at input 1-2), MPID 2 a pressure meter read as an
// IEEE float from holding 10-11, with identification code 77 at holding 100.

#include <QString>
#include <QStringList>

// The library rows, each field ended by a TAB.
QStringList sampleLibraryLines();
