/*
 * Turns a typed label count into a number of slots, and checks whether a code is a valid EAN-13.
 */
#include "materials/labelcount.h"

#include <algorithm>

std::optional<int> labelSlots(const QString &typed)
{
    bool ok = false;
    const qlonglong n = typed.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        return std::nullopt;
    return int(std::min<qlonglong>(n, kLabelSlots));
}

bool isEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = code.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (i < 12)
            sum += (c.unicode() - '0') * (i % 2 ? 3 : 1);
    }
    // The first twelve digits are weighted 1, 3, 1, 3…; a weighted sum of 89 gives (10 - 9) % 10 =
    // 1, so the thirteenth digit must be 1.
    return (10 - sum % 10) % 10 == code.at(12).unicode() - '0';
}
