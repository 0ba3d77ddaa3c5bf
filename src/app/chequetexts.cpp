/*
 * Produces the texts a cheque's boxes show. chequeDate writes the date in capital digits and in
 * zero-padded figures, chequeCurrencies and currencySymbol pair up by list position, and
 * chequeFigures and chequeStubAmount both go through cents(), which rounds the absolute amount to
 * whole cents. parseChequeAmount strips a leading yen sign and leaves the checking to MoneyInput
 * under its cheque rules.
 */
#include "app/chequetexts.h"

#include "money/moneyinput.h"

#include <QStringList>

#include <cmath>

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");

QString digit(int d)
{
    // d must be 0 to 9.
    return kDigits.at(d);
}

// 1 to 31 in capitals: 10 壹拾, 11 壹拾壹, 20 贰拾, 21 贰拾壹.
QString numberCapitals(int n)
{
    // Values below 10 are a single digit, so 10 is 壹拾 rather than a bare 拾.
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
    // The year is padded to four digits, e.g. 987 → "0987" → 零玖捌柒.
    const QString year = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    for (const QChar c : year)
        d.yearCapitals += digit(c.digitValue());
    const int month = date.month();
    d.monthCapitals = numberCapitals(month);
    // Only 1, 2 and 10 get the leading 零 (1 → 零壹, 10 → 零壹拾); 3 to 9, 11 and 12 are written as they
    // are.
    if (month == 1 || month == 2 || month == 10)
        d.monthCapitals.prepend(QStringLiteral("零"));
    const int day = date.day();
    d.dayCapitals = numberCapitals(day);
    // Days 1 to 9 and the round tens get 零 (5 → 零伍, 20 → 零贰拾); 15 → 壹拾伍 does not.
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
    // Same order as chequeCurrencies(), so one index serves both lists.
    static const QStringList symbols{QStringLiteral("￥"), QStringLiteral("USD"), QStringLiteral("HKD"),
                                     QStringLiteral("EUR")};
    const int at = chequeCurrencies().indexOf(currency);
    // An empty or unlisted currency gives an empty symbol.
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
    // 1234.5 → 123450 cents → "1234.50"; the sign is not shown because cents() takes the absolute
    // value.
    return currencySymbol(currency) +
           QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

std::optional<double> parseChequeAmount(const QString &text, QString *error)
{
    QString typed = text.trimmed();
    // Both the full-width ￥ and ¥ are accepted, each stripped with the spaces after it.
    for (const QString &symbol : {QStringLiteral("￥"), QStringLiteral("¥")})
        if (typed.startsWith(symbol))
            typed = typed.mid(symbol.size()).trimmed();
    // Read as every typed amount is, with the cheque's own rules: above zero, to the cent
    // exactly, no more than the form's money boxes hold.
    const MoneyInput::Reading amount = MoneyInput::read(typed, MoneyInput::chequeAmount());
    if (!amount.ok()) {
        *error = amount.message;
        return std::nullopt;
    }
    return amount.value.toDouble();
}
