/*
 * Writes an amount of money in Chinese capital numerals. rounded splits the amount into whole yuan
 * and cents rounded half up, and fitsInCapitals rejects what four groups of four digits cannot
 * hold. AmountInCapitals cuts the whole yuan into those four groups, writes each with groupText,
 * joins them with 万, 亿, 万 and 圆, then appends 角 and 分. Zero handling is split: groupText collapses
 * inner zeros and marks a group whose thousands digit is zero, and the joining loop puts the 零
 * between groups and before a lone 分.
 */
#include "app/capitals.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Indexed by digit value, 0 to 9.
const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Indexed by position within a group: thousands, hundreds, tens; the units digit takes no place
// word.
const std::array<QString, 3> kPlaces = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾")};

QChar digit(int d)
{
    return kDigits.at(d);
}

struct Group
{
    QString text;
    // Set when the thousands digit is zero, so the caller knows a 零 belongs in front when a higher
    // group was already written.
    bool startsWithZero = false;
};

// One group of four digits; zeros inside collapse into one "零", trailing zeros write nothing.
Group groupText(int value)
{
    Group g;
    if (value == 0)
        return g;
    // `value` is 0 to 9999 here; e.g. 1005 → {1, 0, 0, 5} → 壹仟零伍, 1200 → 壹仟贰佰 because the pending
    // zeros are never written, and 50 → 伍拾 with startsWithZero set.
    const int digits[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
    bool written = false;
    bool zeroPending = false;
    for (int place = 0; place < 4; ++place) {
        const int d = digits[place];
        if (d != 0) {
            if (zeroPending)
                g.text += digit(0);
            g.text += digit(d);
            if (place < 3)
                g.text += kPlaces[place];
            zeroPending = false;
            written = true;
        } else if (place == 0) {
            g.startsWithZero = true;
        } else if (written) {
            zeroPending = true;
        }
    }
    return g;
}

// Whole yuan and cents, the cents rounded half up; a fraction that rounds to 100 cents
// carries into the yuan.
struct Rounded
{
    double whole;
    int cents;
};

Rounded rounded(double amount)
{
    double whole = std::trunc(amount);
    // Adding 0.5 before truncating rounds half up; e.g. 9.996 gives 100 cents, which the next step
    // carries into 10 yuan and 0 cents.
    auto cents = static_cast<int>(std::trunc((amount - whole) * 100 + 0.5));
    if (cents >= 100) {
        whole += 1;
        cents -= 100;
    }
    return {whole, cents};
}

// 10^16: the first whole amount that needs a fifth group.
constexpr double kFirstUnwritable = 1e16;

} // namespace

bool fitsInCapitals(double amount)
{
    // Checked before rounding, so NaN and infinity never reach the integer conversions.
    return std::isfinite(amount) && rounded(std::fabs(amount)).whole < kFirstUnwritable;
}

QString AmountInCapitals(double amount)
{
    if (!fitsInCapitals(amount))
        return {};
    if (amount < 0)
        return QStringLiteral("负") + AmountInCapitals(-amount);

    const auto [whole, cents] = rounded(amount);
    const auto integer = static_cast<std::uint64_t>(whole);
    // groups[0] holds the digits from 10^12 up, groups[1] those from 10^8, groups[2] those from
    // 10^4 and groups[3] the units.
    const int groups[4] = {int(integer / 1000000000000ULL % 10000), int(integer / 100000000ULL % 10000),
                           int(integer / 10000ULL % 10000), int(integer % 10000)};
    if (integer == 0 && cents == 0)
        return QStringLiteral("零圆整");

    const int fen = cents % 10;
    const int jiao = cents / 10;
    QString fraction;
    if (fen > 0)
        fraction = QString(digit(fen)) + QStringLiteral("分");
    if (jiao > 0)
        fraction = fraction.isEmpty() ? QString(digit(jiao)) + QStringLiteral("角整")
                                      : QString(digit(jiao)) + QStringLiteral("角") + fraction;
    // 角 of zero with 分 present needs a 零 between yuan and 分: 5.05 → 伍圆零伍分.
    const bool linkingZero = jiao == 0 && fen > 0;

    static const std::array<QString, 4> groupWords = {QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万"),
                                                      QStringLiteral("圆")};
    QString result;
    bool written = false;
    for (int i = 0; i < 4; ++i) {
        const Group g = groupText(groups[i]);
        if (!g.text.isEmpty()) {
            // A written group whose thousands digit is zero follows a higher group with 零:
            // 100000005 → 壹亿零伍圆.
            if (written && g.startsWithZero)
                result += digit(0);
            result += g.text + groupWords[i];
            written = true;
        } else if (written && (i == 1 || i == 3)) {
            result += groupWords[i];
        }
    }
    if (fraction.isEmpty())
        return result + QStringLiteral("整");
    // Without whole yuan no leading 零 is written: 0.05 → 伍分.
    if (linkingZero && written)
        result += digit(0);
    return result + fraction;
}
