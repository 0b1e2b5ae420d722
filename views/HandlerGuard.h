#pragma once
// Every window handler catches its own failures: the failure is recorded as "Error in: "
// + the handler's name + ": " + its text, and the window stays usable.

#include "base/ErrorAccounting.h"

#include <exception>
#include <utility>

// Runs body; a failure is recorded under `what` ("Error in: DrawGraph: ") with CountIt.
// False when body failed.
template <typename Body>
bool guarded(AppContext& ctx, const QString& what, ErrorLevel CountIt, Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        WriteErrors(ctx, what, QString::fromLocal8Bit(e.what()), CountIt);
        return false;
    }
}
