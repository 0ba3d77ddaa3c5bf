#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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
