// CVML.txt from the fuzzer, read with a fixed selection of three rows.

#include "config/MeterLibrary.h"

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnv env(size % 2 == 1);
    env.write(QStringLiteral("prog/CVML.txt"), fuzzInput(data, size));
    env.write(QStringLiteral("CVMLConfig.txt"), "V2.25\r\nTRUE\r\nFALSE\r\n3\r\n1\r\n2\r\n3\r\n"
                                                "20\r\n0\r\nL\r\nR\r\nL\r\n");
    MeterLibrary lib(env.app.ctx);
    const bool built = lib.ReadCVMLFiles();
    FUZZ_CHECK(lib.CVMLCount == int(lib.CVMeters.size()));
    FUZZ_CHECK(lib.DropDowns.size() == qsizetype(lib.CVMeters.size()));
    for (const QStringList& row : lib.CVMeters)
        FUZZ_CHECK(row.size() == MeterLibrary::Fields);
    FUZZ_CHECK(built == !env.app.events.quit);
    // The selection file is only ever replaced by a valid one.
    if (!env.app.events.quit) FUZZ_CHECK(env.m.Sel.CVMLConfigCount == 3);
    return 0;
}
