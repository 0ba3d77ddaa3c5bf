#include "app/chequetexts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QString digit(int d)
{
    return kDigits.at(d);
}

// 1 to 31 in capitals: 10 壹拾, 11 壹拾壹, 20 贰拾, 21 贰拾壹.
QString numberCapitals(int n)
{
    if (n < 10)
        return digit(n);
    QString text = digit(n / 10) + QStringLiteral("拾");
    if (n % 10)
        text += digit(n % 10);
    return text;
}

qint64 cents(double amount)
{
    return std::llround(std::fabs(amount) * 100.0);
}

} // namespace

ChequeDate chequeDate(const QDate &date)
{
    ChequeDate d;
    const QString year = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    for (const QChar c : year)
        d.yearCapitals += digit(c.digitValue());
    const int month = date.month();
    d.monthCapitals = numberCapitals(month);
    if (month == 1 || month == 2 || month == 10)
        d.monthCapitals.prepend(QStringLiteral("零"));
    const int day = date.day();
    d.dayCapitals = numberCapitals(day);
    if (day < 10 || day == 10 || day == 20 || day == 30)
        d.dayCapitals.prepend(QStringLiteral("零"));
    d.year = year;
    d.month = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    d.day = QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
    return d;
}

QStringList chequeCurrencies()
{
    return {QStringLiteral("人民币"), QStringLiteral("美元"), QStringLiteral("港币"), QStringLiteral("欧元")};
}

QString currencySymbol(const QString &currency)
{
    static const QStringList symbols{QStringLiteral("￥"), QStringLiteral("USD"), QStringLiteral("HKD"),
                                     QStringLiteral("EUR")};
    const int at = chequeCurrencies().indexOf(currency);
    return at < 0 ? QString() : symbols.at(at);
}

QString chequeFigures(double amount, const QString &currency)
{
    // The figures of "0.00" without the point: below one yuan the leading zero stays (0.50: 050).
    return currencySymbol(currency) +
           QString::number(cents(amount)).rightJustified(3, QLatin1Char('0')).right(15);
}

QString chequeStubAmount(double amount, const QString &currency)
{
    const qint64 c = cents(amount);
    return currencySymbol(currency) +
           QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

std::optional<double> parseChequeAmount(const QString &text, QString *error)
{
    // Figures as typed, with or without thousands separators, at most two decimals.
    static const QRegularExpression amount(
        QStringLiteral("^\\d{1,3}(,\\d{3})*(\\.\\d{0,2})?$|^\\d+(\\.\\d{0,2})?$"));
    static const QRegularExpression number(QStringLiteral("^[\\d,]*\\.?\\d*$"));
    QString typed = text.trimmed();
    for (const QString &symbol : {QStringLiteral("￥"), QStringLiteral("¥")})
        if (typed.startsWith(symbol))
            typed = typed.mid(symbol.size()).trimmed();
    if (typed.isEmpty() || !number.match(typed).hasMatch() || typed == QLatin1String(".")) {
        *error = QStringLiteral("金额“%1”不是数字，请输入金额，如 1234.56。").arg(text);
        return std::nullopt;
    }
    if (!amount.match(typed).hasMatch()) {
        *error = QStringLiteral("金额“%1”只能精确到分（最多两位小数），请重新输入。").arg(text);
        return std::nullopt;
    }
    const QString plain = typed.remove(QLatin1Char(','));
    // Whole cents from the digits themselves, never through a binary fraction.
    const int point = plain.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? plain : plain.left(point);
    const QString fraction = point < 0 ? QString() : plain.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    const QString digits = (whole.isEmpty() ? QStringLiteral("0") : whole) +
                           fraction.left(2).rightJustified(2, QLatin1Char('0'));
    bool ok = false;
    const qint64 c = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || c <= 0 || c > std::llround(kChequeAmountLimit * 100)) {
        *error = QStringLiteral("金额必须大于 0 且不超过 %1，请重新输入。")
                     .arg(QLocale::c().toString(kChequeAmountLimit, 'f', 2));
        return std::nullopt;
    }
    return double(c) / 100.0;
}
