/*
 * Encodes data with zint into its vector rendering and paints that rendering with QPainter,
 * scaling zint's units onto the target box. paintBarcode checks the input, creates a symbol owned
 * by a unique_ptr whose deleter frees it on every return path, sets the symbology and options, and
 * encodes. Linear codes are then encoded a second time, with a bar height chosen to match the
 * box's aspect ratio. The final vector's rectangles, hexagons, circles and text strings are
 * painted between save and restore, so the caller's pen, brush and font come back unchanged.
 */
#include "reports/barcode.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <zint.h>

#include <cmath>
#include <memory>

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

// Values outside the three enumerators fall through the switch to Code 128.
int zintSymbology(BarcodeSymbology symbology)
{
    switch (symbology) {
    case BarcodeSymbology::Code128:
        return BARCODE_CODE128;
    case BarcodeSymbology::Ean13:
        return BARCODE_EANX;
    case BarcodeSymbology::QrCode:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

// Every UTF-16 code unit above 0x7F counts as non-ASCII, surrogate halves included, so any
// character outside ASCII switches the ECI on.
bool isAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

bool paintBarcode(QPainter &painter, const QRectF &target, BarcodeSymbology symbology, const QString &data,
                  bool showText, QString *error)
{
    // An empty text or a box with no area is refused before zint is called; the caller gets the
    // same message for both.
    if (data.isEmpty() || target.width() <= 0 || target.height() <= 0) {
        if (error)
            *error = QStringLiteral("条码内容为空");
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("内存不足");
        return false;
    }
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    // Chinese text in a QR code is declared as UTF-8, which phones read back as it was.
    if (symbology == BarcodeSymbology::QrCode && !isAscii(data))
        symbol->eci = 26;
    const QByteArray bytes = data.toUtf8();
    // Success needs zint's result below ZINT_ERROR, so warnings still pass, and a vector with
    // positive width and height. The lambda is reused for the second encoding.
    auto encode = [&] {
        const int result = ZBarcode_Encode_and_Buffer_Vector(
            symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()), 0);
        return result < ZINT_ERROR && symbol->vector && symbol->vector->width > 0 &&
               symbol->vector->height > 0;
    };
    if (!encode()) {
        if (error)
            *error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    // Linear codes: bars as tall as the box allows at its width, so the digits under them keep
    // their proportions instead of being squeezed into a flat box.
    if (symbology != BarcodeSymbology::QrCode && symbol->height > 0) {
        // bars is the lowest bar bottom in vector units, so unitsPerModule converts between zint
        // units and modules, and the part below the bars (the text) is kept. Example: a 200 × 50
        // box and a vector 100 wide and 40 high, with bars ending at 30 and a height of 50
        // modules, give 0.6 units per module, a wanted height of 25, 15 units of bars and so 25
        // modules.
        float bars = 0;
        for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
            bars = std::max(bars, r->y + r->height);
        const double unitsPerModule = bars / symbol->height;
        const double wanted = target.height() * symbol->vector->width / target.width();
        const double barUnits = wanted - (symbol->vector->height - bars);
        const float height = float(std::max(5.0, barUnits / unitsPerModule));
        // Encodes again only when bars were found and the height moves by more than half a module;
        // the new height is never below 5 modules.
        if (bars > 0 && std::fabs(height - symbol->height) > 0.5f) {
            // Clears the first rendering before encoding again at the new height.
            ZBarcode_Clear(symbol.get());
            symbol->height = height;
            if (!encode()) {
                if (error)
                    *error = QString::fromUtf8(symbol->errtxt);
                return false;
            }
        }
    }

    const zint_vector &vector = *symbol->vector;
    double sx = target.width() / vector.width;
    double sy = target.height() / vector.height;
    QPointF origin = target.topLeft();
    if (symbology == BarcodeSymbology::QrCode) {
        // A QR code takes the smaller scale on both axes and is centred: a 100 × 60 box for a 21 ×
        // 21 vector uses 60/21 on both axes and leaves 20 free on each side horizontally.
        sx = sy = std::min(sx, sy);
        origin +=
            QPointF((target.width() - vector.width * sx) / 2, (target.height() - vector.height * sy) / 2);
    }
    auto map = [&](double x, double y) { return QPointF(origin.x() + x * sx, origin.y() + y * sy); };

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect *r = vector.rectangles; r; r = r->next)
        painter.fillRect(QRectF(map(r->x, r->y), QSizeF(r->width * sx, r->height * sy)),
                         r->colour == 8 ? Qt::white : Qt::black);
    // Hexagons use the black brush and the empty pen set above. Their six vertices lie at half the
    // diameter from the centre, starting at 30° plus the symbol's rotation and stepping by 60°.
    for (const zint_vector_hexagon *h = vector.hexagons; h; h = h->next) {
        QPolygonF hexagon;
        const double radius = h->diameter / 2;
        for (int i = 0; i < 6; ++i) {
            const double angle = (60.0 * i + 30.0 + h->rotation) * M_PI / 180.0;
            hexagon << map(h->x + radius * std::cos(angle), h->y + radius * std::sin(angle));
        }
        painter.drawPolygon(hexagon);
    }
    for (const zint_vector_circle *c = vector.circles; c; c = c->next) {
        const QPointF centre = map(c->x, c->y);
        const double rx = c->diameter / 2 * sx;
        const double ry = c->diameter / 2 * sy;
        // A circle with a width is drawn as a ring, with a pen of that width scaled by sx;
        // otherwise it is a filled disc. A nonzero colour paints it white.
        if (c->width > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(c->colour ? Qt::white : Qt::black, c->width * sx));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c->colour ? Qt::white : Qt::black);
        }
        painter.drawEllipse(centre, rx, ry);
    }
    const double textScale = std::min(sx, sy);
    // Without a paint device, 96 dpi is assumed.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    painter.setPen(Qt::black);
    for (const zint_vector_string *s = vector.strings; s; s = s->next) {
        QFont font(ReportLayout::defaultFontFamily());
        // fsize times the scale gives pixels, and 72 / dpi turns them into points: fsize 7 at
        // scale 2 on a 96 dpi device is 14 pixels, or 10.5 points. The size never falls below 1
        // point.
        font.setPointSizeF(std::max(1.0, s->fsize * textScale * 72.0 / dpi));
        painter.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        const QPointF base = map(s->x, s->y);
        const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
        // Each string's x is its anchor: halign 1 starts the text there, 2 ends it there, and any
        // other value centres it.
        double x = base.x() - width / 2;
        if (s->halign == 1)
            x = base.x();
        else if (s->halign == 2)
            x = base.x() - width;
        painter.drawText(QPointF(x, base.y()), text);
    }
    painter.restore();
    return true;
}
