#include "money/moneyinput.h"

#include "db/schema.h"
#include "money/cents.h"

#include <cmath>

namespace MoneyInput {

namespace {

qint64 powerOfTen(int exponent)
{
    qint64 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// The decimals typed after the point, whatever they are.
qsizetype typedPlaces(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : text.size() - point - 1;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

QString message(Refusal refusal, const Field &field)
{
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Empty:
        return QStringLiteral("请输入%1！").arg(field.name);
    case Refusal::NotANumber:
        return QStringLiteral("%1必须是数字（例如 1234.50），请重新输入！").arg(field.name);
    case Refusal::TooLarge:
        return QStringLiteral("%1太大，最多 %2 位整数，请检查后重新输入！").arg(field.name).arg(field.wholeDigits);
    case Refusal::NotAboveZero:
        return QStringLiteral("%1必须大于零！").arg(field.name);
    case Refusal::Negative:
        return QStringLiteral("%1不能小于零！").arg(field.name);
    case Refusal::TooManyPlaces:
        return field.places == 2
                   ? QStringLiteral("%1只能精确到分（最多两位小数），请重新输入！").arg(field.name)
                   : QStringLiteral("%1最多 %2 位小数，请重新输入！").arg(field.name).arg(field.places);
    }
    return {};
}

Reading read(const QVariant &input, const Field &field)
{
    Reading r;
    auto refuse = [&](Refusal why) {
        r.value = QVariant();
        r.cents = 0;
        r.refusal = why;
        r.message = message(why, field);
        return r;
    };
    const int places = qBound(0, field.places, 4);
    const bool isText = input.typeId() == QMetaType::QString;
    if (!input.isValid() || input.isNull() || (isText && input.toString().trimmed().isEmpty()))
        return field.aboveZero ? refuse(Refusal::Empty) : r;

    // The amount in units of its last place, with the whole digits it has.
    double value = 0;
    if (isText) {
        const QString text = input.toString().trimmed();
        const std::optional<Cents::Decimal> d = Cents::decimal(text, places);
        if (!d)
            return refuse(Refusal::NotANumber);
        if (d->whole.size() > field.wholeDigits)
            return refuse(Refusal::TooLarge);
        if (field.exact && typedPlaces(text) > places)
            return refuse(Refusal::TooManyPlaces);
        // Through its decimal text: the double nearest to the amount, as the engines read it.
        value = QString(d->whole.isEmpty() ? QStringLiteral("0") : d->whole)
                    .append(QLatin1Char('.'))
                    .append(QStringLiteral("%1").arg(d->units, places, 10, QLatin1Char('0')))
                    .toDouble();
        if (d->negative)
            value = -value;
    } else {
        bool ok = false;
        const double number = isNumber(input) ? input.toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(number))
            return refuse(Refusal::NotANumber);
        // A computed amount is rarely exact in binary (2.675 is 2.67499999...): decide on the
        // scaled value rounded to 6 places first (as Cents::of does), so a true half is seen
        // as one; then halves go to the even neighbour (the default rounding mode).
        const double scale = double(powerOfTen(places));
        const double raw = number * scale;
        const double units = std::nearbyint(std::fabs(raw) < 9e9 ? std::round(raw * 1e6) / 1e6 : raw);
        if (!(std::fabs(units) < double(powerOfTen(field.wholeDigits)) * scale))
            return refuse(Refusal::TooLarge);
        value = units / scale;
    }
    // Near the limit a double cannot tell cents apart: 999999999999999.99 is 1e15 as a double.
    if (!(std::fabs(value) < double(powerOfTen(field.wholeDigits))))
        return refuse(Refusal::TooLarge);
    if (value == 0)
        value = 0; // no "-0" stored
    if (field.aboveZero && !(value > 0))
        return refuse(Refusal::NotAboveZero);
    if (field.notNegative && value < 0)
        return refuse(Refusal::Negative);
    r.value = QVariant(value);
    r.cents = Cents::of(value);
    return r;
}

Field receiptAmount()
{
    Field f;
    f.name = QStringLiteral("收款金额");
    f.aboveZero = true;
    // Ten thousand million yuan: far above any receipt, and still written in capitals.
    f.wholeDigits = 10;
    return f;
}

Field chequeAmount()
{
    Field f;
    f.name = QStringLiteral("金额");
    f.aboveZero = true;
    f.exact = true;
    // The cheque form's money boxes: eleven digits, cents included.
    f.wholeDigits = 9;
    return f;
}

Field creditLimit()
{
    Field f;
    f.name = QStringLiteral("信用额度");
    f.notNegative = true;
    return f;
}

bool isMoney(const ColumnDef &column)
{
    return column.cents || column.type == ColumnType::Money;
}

Field columnField(const QString &table, const ColumnDef &column, const QString &shownAs)
{
    if (table.compare(QLatin1String("ywsk"), Qt::CaseInsensitive) == 0 && column.name == QStringLiteral("金额"))
        return receiptAmount();
    Field f;
    f.name = shownAs.isEmpty() ? column.name : shownAs;
    f.places = column.cents ? 2 : 4;
    return f;
}

QString productRefusal(double product, const QString &what)
{
    Field f;
    f.name = what;
    return read(QVariant(product), f).ok() ? QString() : message(Refusal::TooLarge, f);
}

} // namespace MoneyInput
