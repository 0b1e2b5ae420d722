#pragma once
// The no-value marker: a missing instantaneous reading everywhere, from the reply that did
// not come to the graph point that is left out (in the log files it is an empty field).

inline constexpr int NoValue = -999999;
inline constexpr float NoValueSingle = -999999.0f;
