#include "qfUnits/qfFormFunctions.h"

#include <array>

namespace {

// The version texts come from files written by other programs (update information), so every part
// is parsed defensively: anything that is not a 32-bit integer is 0.
std::array<int, 4> splitVersion(QString s) {
    std::array<int, 4> parts{};
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = s.indexOf('.');
        // Without a further ".", the part is empty and nothing is taken off: the rest stays for the
        // last part. This is why "1.2" reads as 1.0.0.2.
        if (dot >= 0) {
            parts[size_t(i)] = s.left(dot).toInt();
            s.remove(0, dot + 1);
        }
    }
    parts[3] = s.toInt();
    return parts;
}

} // namespace

bool IsVersionLower(const QString& a, const QString& b) {
    const auto va = splitVersion(a);
    const auto vb = splitVersion(b);
    for (size_t i = 0; i < va.size(); ++i) {
        if (va[i] != vb[i])
            return va[i] < vb[i];
    }
    return false;
}
