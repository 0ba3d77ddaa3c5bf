#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
    // A colour by the field's value itself (a debt above zero), instead of the table above.
    std::function<std::optional<unsigned>(const QVariant &value)> rule = {};

    std::optional<unsigned> colorOf(const QVariant &value) const
    {
        if (rule)
            return rule(value);
        return colorOf(value.toString());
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
