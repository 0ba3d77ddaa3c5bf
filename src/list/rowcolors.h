#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QSqlRecord>
#include <QVariant>

#include <functional>
#include <optional>

// The colour of a list's rows by the text of one field (an order's state): 0xRRGGBB per
// value; a value without a colour keeps the list's own colours, unless `otherwise` colours
// every value but those in `plain` (an empty value included).
struct RowColors
{
    QString field;
    QList<QPair<QString, unsigned>> colors;
    std::optional<unsigned> otherwise = std::nullopt;
    QStringList plain = {};
    // A colour by the row's values themselves (a debt above zero, a state and an approval),
    // instead of the table above.
    std::function<std::optional<unsigned>(const QSqlRecord &row)> rule = {};

    std::optional<unsigned> colorOf(const QSqlRecord &row) const
    {
        if (rule)
            return rule(row);
        return colorOf(row.value(field).toString());
    }
    std::optional<unsigned> colorOf(const QString &value) const
    {
        for (const auto &[text, rgb] : colors)
            if (text == value)
                return rgb;
        if (otherwise && !plain.contains(value))
            return otherwise;
        return std::nullopt;
    }
};
