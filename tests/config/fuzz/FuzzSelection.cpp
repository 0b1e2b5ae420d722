// CVMLConfig.txt from the fuzzer against the shipped library. A selection that reads cleanly
// must come back the same after the program writes it.

#include "base/TextFile.h"
#include "config/MeterLibrary.h"

#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnv env(size % 2 == 1);
    env.shippedLibrary();
    env.write(QStringLiteral("CVMLConfig.txt"), fuzzInput(data, size));
    MeterLibrary lib(env.app.ctx);
    lib.ReadCVMLFiles();
    const Model& m = env.m;
    FUZZ_CHECK(m.Sel.CVMLConfigCount >= 1 && m.Sel.CVMLConfigCount <= MeterLibrary::MaxPicks);
    // Whatever was read, a usable selection file is left behind.
    const auto lines = TextFile::readLines(env.dir.filePath(QStringLiteral("CVMLConfig.txt")));
    FUZZ_CHECK(lines && MeterLibrary::parseSelection(*lines, m.FS).has_value());
    if (!env.app.prompts.messages.isEmpty() || env.app.events.quit) return 0;

    const Model before = m;
    FUZZ_CHECK(lib.WriteCVMLConfigFile());
    FUZZ_CHECK(m.Sel.CVMLConfigCount == before.Sel.CVMLConfigCount);
    FUZZ_CHECK(m.Sel.CVMLConfig == before.Sel.CVMLConfig);
    FUZZ_CHECK(m.WriteUsage == before.WriteUsage && m.WriteOracle == before.WriteOracle);
    FUZZ_CHECK(m.UnitsTemperature == before.UnitsTemperature);
    FUZZ_CHECK(m.UnitsSelection == before.UnitsSelection);
    FUZZ_CHECK(m.P.ParamAxes == before.P.ParamAxes);
    FUZZ_CHECK(m.P.ParamMPTypes == before.P.ParamMPTypes);
    return 0;
}
