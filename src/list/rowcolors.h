#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The colour of a list's rows by the text of one field (an order's state): 0xRRGGBB per
// value; a value without a colour keeps the list's own colours.
struct RowColors
{
    QString field;
    QList<QPair<QString, unsigned>> colors;

    std::optional<unsigned> colorOf(const QString &value) const
    {
        for (const auto &[text, rgb] : colors)
            if (text == value)
                return rgb;
        return std::nullopt;
    }
};
