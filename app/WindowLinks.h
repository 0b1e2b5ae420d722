#pragma once
// How the configuration and maintenance windows reach each other: the response-time window
// reads the configuration window's adapters and hands it the recommended interval; the
// renumbering window steps the status windows aside; the parity and board-test windows set
// NET485 adapters up and take their adapters and this computer's address from the
// configuration window. What reaches the meters the windows do themselves.

#include "base/AppContext.h"

class QLabel;
class QWidget;
class TMeterConfigForm;
class TPLAdConfigForm;
class TSCBoard;
class TSetParity;
class TSetRTOFrm;

void linkResponseTimeWindow(TSetRTOFrm& responseTimes, TPLAdConfigForm& config);
// status, bars: the meter status and bar-graph windows, hidden while renumbering.
void linkRenumberWindow(TMeterConfigForm& renumbering, QWidget& status, QWidget& bars);
// mainParity: the main window's parity label, shown beside the configuration window's.
void linkParityWindow(TSetParity& parity, AppContext& ctx, TPLAdConfigForm& config,
                      QLabel& mainParity);
void linkBoardTestWindow(TSCBoard& board, AppContext& ctx, TPLAdConfigForm& config);
