/*
 * Converts adapter kinds to and from configuration words, sizes an adapter's meter lists, and
 * finds a meter type's parameter slot among the selected library rows.
 */
#include "base/Model.h"

#include <QDir>

namespace {
// Unknown has no entry: adapterType gives an empty string for it, and any unlisted word maps to
// Unknown.
const std::pair<AdapterKind, const char*> kAdapterTypes[] = {{AdapterKind::Serial, "COM"},
                                                             {AdapterKind::Tcp, "TCP"},
                                                             {AdapterKind::RtuTcp, "RTU"},
                                                             {AdapterKind::OtherMeters, "OTH"}};
} // namespace

QString adapterType(AdapterKind kind) {
    for (const auto& [k, word] : kAdapterTypes)
        if (k == kind) return QLatin1String(word);
    return {};
}

AdapterKind adapterKind(const QString& AdType) {
    for (const auto& [k, word] : kAdapterTypes)
        if (AdType == QLatin1String(word)) return k;
    return AdapterKind::Unknown;
}

AdapterKind Ad::kind() const {
    return adapterKind(AdType);
}

void Ad::sizeMeters() {
    const auto n = static_cast<size_t>(MeterCount);
    auto sizeList = [this](QStringList& l) {
        // Trims from the end or pads with empty strings, so existing entries keep their positions.
        while (l.size() > MeterCount)
            l.removeLast();
        while (l.size() < MeterCount)
            l.append(QString());
    };
    sizeList(MPType);
    sizeList(MeterStatus);
    sizeList(MLabel);
    Number.resize(n);
    LLim.resize(n);
    ULim.resize(n);
}

QString Model::userFile(const QString& name) const {
    return QDir(UsersDirectory).filePath(name);
}

int Model::firstParamRow(const QString& MPType) const {
    // Only the first CVMLConfigCount slots, capped at ten, are searched; a zero or negative count
    // searches none.
    for (int n = 0; n < Sel.CVMLConfigCount && n < ParamSlots; ++n) {
        if (P.ParamMPTypes[n] == MPType) return n;
    }
    return -1;
}

bool Model::hasCumulative(const QString& MPType) const {
    const int n = firstParamRow(MPType);
    return n >= 0 && !P.ParamCNames[n].isEmpty();
}

void ParamTables::keepOneSlotPerName() {
    // With slots 2 and 5 both in use and named alike, slot 5 is cleared and slot 2 kept.
    for (int a = 0; a < ParamSlots; ++a)
        for (int b = a + 1; b < ParamSlots; ++b)
            if (ParamInUse[a] && ParamInUse[b] && ParamNames[a] == ParamNames[b])
                ParamInUse[b] = false;
}
