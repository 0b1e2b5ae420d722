#pragma once
// PLPW.txt: the configuration password, scrambled. Every start writes the no-password
// state, so protection lasts one run of the program.

#include "base/AppContext.h"

inline const QString NoPasswordConstant = QStringLiteral("HbRmYwKpe");

// Writes Password + "Supplement", scrambled, as the file's only line.
bool WritePWFile(AppContext& ctx, const QString& Password);

// The stored password. A missing, empty or too short file is replaced by one holding the
// default password, after telling the user.
QString ReadPWFile(AppContext& ctx);
