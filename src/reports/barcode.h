#pragma once

#include "reports/reportlayout.h"

#include <QRectF>
#include <QString>

class QPainter;

// Encodes `data` with zint and paints the symbol into `target` (device coordinates of the
// painter). Linear codes are stretched to the box; a QR code keeps its squares and is centred.
// The human-readable line is drawn when `showText` is set and the symbology has one. Returns
// false, painting nothing, when zint refuses the data (an EAN-13 with letters or a wrong check
// digit); `error` then holds zint's reason.
bool paintBarcode(QPainter &painter, const QRectF &target, BarcodeSymbology symbology, const QString &data,
                  bool showText, QString *error = nullptr);
