/*
 * Draws a report layout in a QGraphicsView whose scene unit is the millimetre, with the paper's
 * top-left corner at the scene origin and the band captions in a gutter at negative x. Object
 * rects are stored relative to the left margin and their band's top, and sceneRectOf turns them
 * into scene mm. drawBackground paints the paper, bands and objects in scene mm, and
 * drawForeground paints selection outlines and handles in viewport pixels. A left press snapshots
 * the layout, picks a drag mode and records the start rects. Each move reapplies the snapped
 * offset from the press point to those start rects and reports a Geometry change. The release
 * pushes an undo step only if the layout differs from the snapshot.
 */
#include "reports/reportdesignercanvas.h"

#include "reports/reportrenderer.h"

#include <QMimeData>
#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using ObjectRef = ReportDesigner::ObjectRef;

namespace {

// Pixels per mm is logical DPI / 25.4; at 96 dpi and zoom 1 that is about 3.78 px per mm.
constexpr double kMmPerInch = 25.4;
constexpr double kGutter = 26;     // mm left of the paper for the band captions
constexpr double kSceneMargin = 8; // mm of grey around the sheet
// Handle squares are this many viewport pixels wide, so they keep their size at any zoom.
constexpr int kHandlePx = 7;
// Kept in pixels so the grab zone looks the same at every zoom; grabMm converts it to scene mm.
constexpr int kGrabPx = 4; // how near the mouse must come to a handle, line or band edge

// Only Text and Barcode objects get the double-click text editing and the empty-text label.
bool textual(const ReportObject &o)
{
    return o.kind == ReportObjectKind::Text || o.kind == ReportObjectKind::Barcode;
}

// Every kind but Line gets a dashed outline and eight handles when selected.
bool boxed(const ReportObject &o)
{
    return o.kind != ReportObjectKind::Line;
}

// Rounds to the nearest multiple of step, e.g. 3.26 with step 0.5 gives round(6.52) = 7, so 3.5.
// Halves round away from zero, so -0.25 becomes -0.5.
double snap(double value, double step)
{
    return std::round(value / step) * step;
}

// ref must name an existing band and object, as no bounds are checked.
QRectF sceneRectOf(const ReportLayout &layout, const ObjectRef &ref)
{
    return layout.bands[ref.band].objects[ref.index].rect.translated(
        layout.page.margins.left(), ReportDesignerCanvas::bandTop(layout, ref.band));
}

// Projects p onto the segment and clamps t to 0..1, so points past an end measure to that end.
// E.g. a=(0,0), b=(10,0), p=(15,3) gives t=1.5, clamped to 1, and a distance of sqrt(25+9) ≈ 5.83.
// A zero-length segment uses t=0, the distance to a.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = length2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

// Handles in the order top-left, top, top-right, right, bottom-right, bottom, bottom-left,
// left; a line has its two ends, as 0 and 4.
QList<std::pair<int, QPointF>> handlePoints(const ReportObject &o, const QRectF &r)
{
    // A line's rect is not normalized: topLeft is its start and bottomRight its end, so width and
    // height may be negative and keep the line's direction.
    if (o.kind == ReportObjectKind::Line)
        return {{0, r.topLeft()}, {4, r.bottomRight()}};
    // Boxes use the normalized rect, so handle 0 is always the on-screen top-left even when the
    // stored size is negative.
    const QRectF n = r.normalized();
    const double cx = n.center().x();
    const double cy = n.center().y();
    return {{0, n.topLeft()},     {1, {cx, n.top()}},    {2, n.topRight()},   {3, {n.right(), cy}},
            {4, n.bottomRight()}, {5, {cx, n.bottom()}}, {6, n.bottomLeft()}, {7, {n.left(), cy}}};
}

// d is the snapped offset since the press and is applied to the rect from press time, so the steps
// of a drag do not add up.
QRectF resized(const ReportObject &o, const QRectF &start, int handle, const QPointF &d)
{
    // Handle 0 moves a line's start and shrinks its size by the same amount, so the end stays put.
    // Any other handle moves the end. A line has no minimum size and may flip.
    if (o.kind == ReportObjectKind::Line) {
        if (handle == 0)
            return QRectF(start.x() + d.x(), start.y() + d.y(), start.width() - d.x(),
                          start.height() - d.y());
        return QRectF(start.x(), start.y(), start.width() + d.x(), start.height() + d.y());
    }
    double left = start.left();
    double right = start.right();
    double top = start.top();
    double bottom = start.bottom();
    // Corner handles set two of these flags and edge handles one; e.g. handle 3 (right) sets only
    // moveRight.
    const bool moveLeft = handle == 0 || handle == 6 || handle == 7;
    const bool moveRight = handle == 2 || handle == 3 || handle == 4;
    const bool moveTop = handle == 0 || handle == 1 || handle == 2;
    const bool moveBottom = handle == 4 || handle == 5 || handle == 6;
    // Each clamp keeps at least kMinSize; e.g. left 10, right 20, handle 7 dragged by +15 gives
    // min(25, 19.5) = 19.5.
    if (moveLeft)
        left = std::min(left + d.x(), right - ReportDesignerCanvas::kMinSize);
    if (moveRight)
        right = std::max(right + d.x(), left + ReportDesignerCanvas::kMinSize);
    if (moveTop)
        top = std::min(top + d.y(), bottom - ReportDesignerCanvas::kMinSize);
    if (moveBottom)
        bottom = std::max(bottom + d.y(), top + ReportDesignerCanvas::kMinSize);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

Qt::CursorShape handleCursor(const ReportObject &o, int handle)
{
    if (o.kind == ReportObjectKind::Line)
        return Qt::CrossCursor;
    // Handles 0 and 4 share one diagonal and 2 and 6 the other. 1 and 5 are vertical, and the
    // default covers 3 and 7.
    switch (handle) {
    case 0:
    case 4:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeBDiagCursor;
    case 1:
    case 5:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

// Adds the top margin to the heights of all earlier bands. E.g. a 10 mm margin and bands of 20 and
// 30 give bandTop(2) = 60. A band index past the end stops at the last band's bottom, and 0 or a
// negative index gives the margin.
double ReportDesignerCanvas::bandTop(const ReportLayout &layout, int band)
{
    double y = layout.page.margins.top();
    for (int i = 0; i < band && i < layout.bands.size(); ++i)
        y += layout.bands[i].height;
    return y;
}

// Rounds to a thousandth of a mm, e.g. 10.200000000000001 becomes 10.2.
double ReportDesignerCanvas::tidy(double mm)
{
    return std::round(mm * 1000) / 1000;
}

QRectF ReportDesignerCanvas::tidy(const QRectF &r)
{
    return QRectF(tidy(r.x()), tidy(r.y()), tidy(r.width()), tidy(r.height()));
}

// m_d refers to the designer, which is also the parent widget, so the canvas is deleted before it.
ReportDesignerCanvas::ReportDesignerCanvas(ReportDesigner &designer) : QGraphicsView(&designer), m_d(designer)
{
    setObjectName(QStringLiteral("designCanvas"));
    setAccessibleName(QStringLiteral("报表页面"));
    setScene(new QGraphicsScene(this));
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers moves without a pressed button, which keep the cursor shape and the
    // position display up to date.
    setMouseTracking(true);
    setAcceptDrops(true);
    setBackgroundBrush(QColor(0x8a, 0x8f, 0x96));
    // A scene smaller than the viewport sits at the top left instead of being centred.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
}

// The scene runs from the gutter's left edge, less the grey margin, to the paper's right edge plus
// that margin. Its height is the larger of the page height and the last band's bottom plus the
// bottom margin, so bands that overflow the page still scroll into view. E.g. bands ending at 300
// mm with a 10 mm bottom margin on a 297 mm page give 310 + 16 = 326 mm.
void ReportDesignerCanvas::layoutChanged()
{
    const ReportLayout &l = m_d.m_layout;
    const QSizeF page = l.page.pageSize();
    const double bottom = std::max(page.height(), bandTop(l, int(l.bands.size())) + l.page.margins.bottom());
    scene()->setSceneRect(QRectF(-kGutter - kSceneMargin, -kSceneMargin,
                                 kGutter + page.width() + 2 * kSceneMargin, bottom + 2 * kSceneMargin));
    viewport()->update();
}

// A chosen zoom keeps what was in the middle there; fitting the width keeps the top line.
void ReportDesignerCanvas::applyZoom(double zoom, bool keepTop)
{
    // Both points are mapped before setTransform, because mapToScene depends on the old transform.
    const QPointF middle = mapToScene(viewport()->rect().center());
    const QPointF top = mapToScene(QPoint(0, 0));
    // X and Y use their own DPI, so zoom 1 shows the sheet at print size.
    const double pxPerMm = logicalDpiX() / kMmPerInch;
    setTransform(QTransform::fromScale(zoom * pxPerMm, zoom * logicalDpiY() / kMmPerInch));
    if (keepTop)
        centerOn(QPointF(middle.x(), top.y() + viewport()->height() / transform().m22() / 2));
    else
        centerOn(middle);
    viewport()->update();
}

// Scrolls the current object into view.
void ReportDesignerCanvas::reveal()
{
    if (m_d.m_selection.isEmpty())
        return;
    // The last selected ref is the current object; 30 px of room is left around it.
    ensureVisible(sceneRectOf(m_d.m_layout, m_d.m_selection.last()).normalized(), 30, 30);
}

// The zoom at which the whole sheet is as wide as the viewport.
double ReportDesignerCanvas::widthZoom() const
{
    const double pxPerMm = logicalDpiX() / kMmPerInch;
    // Solves scene width × px per mm × zoom = viewport width − 4. E.g. an 800 px viewport, a 246
    // mm scene and 96 dpi give 796 / (246 × 3.78) ≈ 0.86.
    const double room = viewport()->width() - 4;
    return room / (scene()->sceneRect().width() * pxPerMm);
}

void ReportDesignerCanvas::drawBackground(QPainter *p, const QRectF &exposed)
{
    p->fillRect(exposed, backgroundBrush());
    const ReportLayout &l = m_d.m_layout;
    const QSizeF page = l.page.pageSize();
    const QRectF paper(QPointF(0, 0), page);
    const QMarginsF &m = l.page.margins;

    // A translucent sheet offset by 0.8 mm under the paper serves as its shadow.
    p->fillRect(paper.translated(0.8, 0.8), QColor(0, 0, 0, 70));
    p->fillRect(paper, Qt::white);

    // A cosmetic pen of width 0 draws one pixel wide at any zoom.
    QPen marginPen(QColor(0xb0, 0xc4, 0xde), 0, Qt::DashLine);
    marginPen.setCosmetic(true);
    p->setPen(marginPen);
    p->drawRect(paper.marginsRemoved(m));

    const double left = m.left();
    const double right = page.width() - m.right();
    // For each band: a tint if it is current, a caption tab in the gutter, and its bottom edge
    // drawn from the gutter to the paper's right side.
    for (int i = 0; i < l.bands.size(); ++i) {
        const ReportBand &band = l.bands[i];
        const double top = bandTop(l, i);
        const QRectF area(left, top, right - left, band.height);
        if (i == m_d.m_currentBand)
            p->fillRect(area, QColor(0xe8, 0xf0, 0xfb));
        // The tab is 1.5 mm narrower than the gutter, which leaves a gap before the paper.
        const QRectF tab(-kGutter, top, kGutter - 1.5, band.height);
        p->fillRect(tab, i == m_d.m_currentBand ? QColor(0xc9, 0xdb, 0xf2) : QColor(0xe4, 0xe6, 0xea));
        QPen edge(QColor(0x6f, 0x8f, 0xbf), 0);
        edge.setCosmetic(true);
        p->setPen(edge);
        p->drawLine(QPointF(-kGutter, top + band.height), QPointF(page.width(), top + band.height));
        drawLabel(p, tab.adjusted(1, 0.3, -1, 0), ReportDesigner::bandCaption(band), 7.5,
                  Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, QColor(0x2b, 0x3a, 0x55),
                  i == m_d.m_currentBand);
    }

    // Paints in band order, then object order, so later objects cover earlier ones, which objectAt
    // relies on. The 2 mm slack redraws objects whose strokes or outlines reach just past their
    // rect.
    for (int b = 0; b < l.bands.size(); ++b) {
        for (int i = 0; i < l.bands[b].objects.size(); ++i) {
            const ObjectRef ref{b, i};
            const QRectF r = sceneRectOf(l, ref);
            if (r.normalized().adjusted(-2, -2, 2, 2).intersects(exposed))
                drawObject(p, l.bands[b].objects[i], r);
        }
    }
}

void ReportDesignerCanvas::drawForeground(QPainter *p, const QRectF &)
{
    const ReportLayout &l = m_d.m_layout;
    // Paints in viewport pixels: scene rects are mapped through viewportTransform, so outlines and
    // handles keep a fixed pixel size. Antialiasing is off for sharp one-pixel lines.
    p->save();
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    for (const ObjectRef &ref : m_d.m_selection) {
        const ReportObject &o = l.bands[ref.band].objects[ref.index];
        const QRectF r = sceneRectOf(l, ref);
        // The current object's handles are filled solid and the others' white.
        const bool primary = ref == m_d.m_selection.last();
        QPen outline(QColor(0x1e, 0x6f, 0xd9), 1, Qt::DashLine);
        p->setPen(outline);
        p->setBrush(Qt::NoBrush);
        if (boxed(o))
            p->drawRect(viewportTransform().mapRect(r.normalized()));
        for (const auto &[handle, point] : handlePoints(o, r)) {
            const QPointF c = viewportTransform().map(point);
            // The box is centred on the mapped point.
            const QRectF box(c.x() - kHandlePx / 2.0, c.y() - kHandlePx / 2.0, kHandlePx - 1, kHandlePx - 1);
            p->setPen(QColor(0x1e, 0x6f, 0xd9));
            p->setBrush(primary ? QColor(0x1e, 0x6f, 0xd9) : QColor(Qt::white));
            p->drawRect(box);
        }
    }
    if (m_drag == Drag::Frame) {
        p->setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 1, Qt::DotLine));
        p->setBrush(QColor(0x1e, 0x6f, 0xd9, 30));
        p->drawRect(viewportTransform().mapRect(QRectF(m_pressScene, m_currentScene).normalized()));
    }
    p->restore();
}

void ReportDesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // The press is tested against a handle, then a band edge, then an object, then empty space.
    // updateCursor uses the same order, so the cursor predicts the drag.
    const QPoint pos = event->position().toPoint();
    const QPointF scenePos = mapToScene(pos);
    const bool adding = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    m_pressScene = m_currentScene = scenePos;
    // Every left press snapshots the whole layout; the release compares against it to decide on an
    // undo step.
    m_before = m_d.m_layout;
    m_startRects.clear();

    // Handles come first, so a selected object's handle can be grabbed even where another object
    // lies on top.
    if (const auto handle = handleAt(pos)) {
        m_drag = Drag::Resize;
        m_resizeRef = handle->first;
        m_handle = handle->second;
        m_d.select(m_resizeRef, true);
        m_startRects << std::pair{m_resizeRef, m_d.object(m_resizeRef)->rect};
        return;
    }
    const std::optional<ObjectRef> hit = objectAt(scenePos);
    const int edge = bandEdgeAt(scenePos);
    // An edge wins over an object only when no object is hit or the press is in the gutter (x <
    // 0), so objects lying on a band edge can still be dragged inside the paper.
    if (edge >= 0 && (!hit || scenePos.x() < 0)) {
        m_drag = Drag::BandHeight;
        m_band = edge;
        m_startHeight = m_d.m_layout.bands[edge].height;
        m_d.setCurrentBand(edge);
        return;
    }
    if (hit) {
        // Ctrl or Shift on a selected object takes it out of the selection and starts no drag.
        if (adding && m_d.m_selection.contains(*hit)) {
            QList<ObjectRef> rest = m_d.m_selection;
            rest.removeAll(*hit);
            m_d.selectMany(rest);
            m_drag = Drag::None;
            return;
        }
        // A plain click on an unselected object replaces the selection. A click on a selected one
        // keeps the group, so the whole group moves.
        if (!m_d.m_selection.contains(*hit) || adding)
            m_d.select(*hit, adding);
        else
            m_d.select(*hit, true); // keeps the others, makes this one current
        m_drag = Drag::Move;
        // Filled after the selection is updated, so every object in the final selection moves.
        for (const ObjectRef &ref : m_d.m_selection)
            m_startRects << std::pair{ref, m_d.object(ref)->rect};
        return;
    }
    if (!adding)
        m_d.clearSelection();
    const int band = bandAt(scenePos);
    if (band >= 0) {
        m_d.setCurrentBand(band);
        // The next new object goes here.
        const ReportLayout &l = m_d.m_layout;
        // The place point is relative to the left margin and the band's top, with x clamped to at
        // least 0 and both snapped to 0.5 mm.
        m_d.m_placeAt = std::pair{band, QPointF(snap(std::max(0.0, scenePos.x() - l.page.margins.left()), 0.5),
                                                snap(scenePos.y() - bandTop(l, band), 0.5))};
    }
    m_drag = Drag::Frame;
    // With Ctrl or Shift, the frame adds to the previous selection instead of replacing it.
    m_frameBase = adding ? m_d.m_selection : QList<ObjectRef>();
}

void ReportDesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF scenePos = mapToScene(event->position().toPoint());
    m_currentScene = scenePos;
    m_d.showCursorPosition(scenePos);
    // Alt gives 0.1 mm steps and otherwise 0.5. The delta is measured from the press, so a 3.27 mm
    // drag snaps to 3.5 mm, or 3.3 mm with Alt.
    const double step = event->modifiers() & Qt::AltModifier ? 0.1 : 0.5;
    const QPointF delta(snap(scenePos.x() - m_pressScene.x(), step),
                        snap(scenePos.y() - m_pressScene.y(), step));
    switch (m_drag) {
    case Drag::None:
        updateCursor(event->position().toPoint(), scenePos);
        return;
    case Drag::Move:
        // Each object moves from its own start rect, and tidy strips rounding noise.
        for (const auto &[ref, start] : std::as_const(m_startRects))
            m_d.object(ref)->rect = tidy(start.translated(delta));
        break;
    case Drag::Resize:
        m_d.object(m_resizeRef)->rect =
            tidy(resized(*m_d.object(m_resizeRef), m_startRects.first().second, m_handle, delta));
        break;
    case Drag::BandHeight:
        // A band can shrink to 0 but not below; bandEdgeAt can still reach a band of zero height.
        m_d.m_layout.bands[m_band].height = tidy(std::max(0.0, m_startHeight + delta.y()));
        break;
    case Drag::Frame:
        selectFramed();
        viewport()->update();
        return;
    }
    // Redraws during the drag; the undo step is only taken on release.
    m_d.changed(ReportDesigner::Change::Geometry);
}

void ReportDesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // The drag mode is reset before anything else, so every return path ends the drag.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (drag == Drag::Frame) {
        selectFramed();
        viewport()->update();
        return;
    }
    // A click that changed nothing leaves no undo entry.
    if (m_d.m_layout == m_before)
        return;
    m_d.pushUndo(m_before);
    // Only a finished move calls rehomeObjects on the selection, and it is reported as Structure,
    // not Geometry.
    if (drag == Drag::Move)
        m_d.rehomeObjects(m_d.m_selection);
    m_d.changed(ReportDesigner::Change::Structure);
}

void ReportDesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<ObjectRef> hit = objectAt(mapToScene(event->position().toPoint()));
    // Only Text and Barcode objects send focus to the designer's text editor, with all its text
    // selected.
    if (hit && textual(*m_d.object(*hit))) {
        m_d.select(*hit);
        m_d.m_text->setFocus(Qt::OtherFocusReason);
        m_d.m_text->selectAll();
    }
}

void ReportDesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // Removing the keypad flag makes keypad arrows act like the others and lets the exact Ctrl+A
    // test match.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Ctrl gives fine 0.1 mm steps from the keyboard, whereas Alt does this for mouse drags.
    const double step = mods & Qt::ControlModifier ? 0.1 : 0.5;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = {-step, 0};
        break;
    case Qt::Key_Right:
        d = {step, 0};
        break;
    case Qt::Key_Up:
        d = {0, -step};
        break;
    case Qt::Key_Down:
        d = {0, step};
        break;
    case Qt::Key_Delete:
        if (!m_d.m_selection.isEmpty())
            m_d.deleteSelection();
        return;
    case Qt::Key_Escape:
        if (!m_d.m_selection.isEmpty()) {
            m_d.clearSelection();
            return;
        }
        event->ignore(); // the dialog's own Esc: 取消
        return;
    case Qt::Key_A:
        // Only Ctrl alone selects the band; Ctrl+Shift+A and the like fall through to the view.
        if (mods == Qt::ControlModifier) {
            selectAllInBand();
            return;
        }
        break;
    default:
        break;
    }
    // Other keys, or arrows with nothing selected, go to QGraphicsView, which scrolls.
    if (d.isNull() || m_d.m_selection.isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Shift+arrow grows or shrinks the selection by the step instead of moving it.
    if (mods & Qt::ShiftModifier)
        m_d.resizeSelection(d.x(), d.y());
    else
        m_d.moveSelection(d.x(), d.y());
}

void ReportDesignerCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each notch multiplies or divides the zoom by 1.25. A wheel with no vertical delta (y ==
        // 0) zooms out.
        m_d.setZoom(event->angleDelta().y() > 0 ? m_d.m_zoom * 1.25 : m_d.m_zoom / 1.25);
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void ReportDesignerCanvas::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // In fit-width mode the zoom is recomputed for every new viewport size.
    if (m_d.m_fitWidth)
        m_d.fitWidth();
}

// Text in points at print size, inside a box given in mm.
void ReportDesignerCanvas::drawLabel(QPainter *p, const QRectF &mm, const QString &text, double pt, int flags,
                                     const QColor &color, bool bold) const
{
    // Undoing the px-per-mm scale leaves units of one logical pixel at zoom 1, so a point size
    // renders at print size times the zoom. The mm box is converted into those units, and the clip
    // keeps long captions inside it.
    const double sx = p->device()->logicalDpiX() / kMmPerInch;
    const double sy = p->device()->logicalDpiY() / kMmPerInch;
    p->save();
    p->scale(1 / sx, 1 / sy);
    QFont font(ReportLayout::defaultFontFamily());
    font.setPointSizeF(pt);
    font.setBold(bold);
    p->setFont(font);
    p->setPen(color);
    const QRectF r(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy);
    p->setClipRect(r, Qt::IntersectClip);
    p->drawText(r, flags, text);
    p->restore();
}

void ReportDesignerCanvas::drawObject(QPainter *p, const ReportObject &o, const QRectF &r) const
{
    p->save();
    if (!o.visible)
        p->setOpacity(0.35);
    // The copy carries the scene rect, so the renderer paints it in place on the scene.
    ReportObject shown = o;
    shown.rect = r;
    if (o.kind == ReportObjectKind::Text && o.expressions)
        shown.text = ReportDesigner::displayText(o.text);
    // Expressions cannot be encoded: a sample shows where the bars go.
    if (o.kind == ReportObjectKind::Barcode && o.expressions && o.text.contains(QLatin1Char('['))) {
        // A sample is used only when the text holds a '['; other symbologies keep their text.
        if (o.symbology == BarcodeSymbology::Code128)
            shown.text = QStringLiteral("12345678");
        else if (o.symbology == BarcodeSymbology::Ean13)
            shown.text = QStringLiteral("690123456789");
    }
    // A page of one item lets ReportRenderer::paintPage draw the object, in the same pixel units
    // drawLabel uses.
    PreparedPage one;
    one.items << shown;
    {
        const double sx = p->device()->logicalDpiX() / kMmPerInch;
        const double sy = p->device()->logicalDpiY() / kMmPerInch;
        p->save();
        p->scale(1 / sx, 1 / sy);
        ReportRenderer::paintPage(*p, one);
        p->restore();
    }
    // Boxes that print no frame of their own still show where they are.
    if (boxed(o) && o.kind != ReportObjectKind::Rectangle && (o.frames != FrameAll || o.lineWidth <= 0)) {
        QPen dotted(QColor(0x9a, 0xa5, 0xb5), 0, Qt::DotLine);
        dotted.setCosmetic(true);
        p->setPen(dotted);
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.normalized());
    }
    // An object the window fills shows its name, so the user knows which one it is.
    const bool empty =
        (textual(o) && o.text.isEmpty()) || (o.kind == ReportObjectKind::Picture && o.picture.isEmpty());
    if (o.kind == ReportObjectKind::Picture && o.picture.isEmpty())
        p->fillRect(r.normalized(), QColor(0xf1, 0xf3, 0xf6));
    // An empty Text or Barcode with no name shows nothing; a nameless empty picture shows its kind
    // caption.
    if (empty && (!o.name.isEmpty() || o.kind == ReportObjectKind::Picture)) {
        const QString label = o.name.isEmpty() ? ReportDesigner::kindCaption(o.kind) : o.name;
        // Small enough to fit the box: a text line is about 1.3 × 0.353 mm per point.
        const double pt = std::clamp(std::abs(r.height()) * 1.7, 4.0, 9.0);
        drawLabel(p, r.normalized().adjusted(0.6, 0, -0.6, 0), label, pt, Qt::AlignLeft | Qt::AlignVCenter,
                  QColor(0x8c, 0x97, 0xa8));
    }
    p->restore();
}

std::optional<std::pair<ObjectRef, int>> ReportDesignerCanvas::handleAt(const QPoint &pos) const
{
    const ReportLayout &l = m_d.m_layout;
    // The current object's handles win where handles of several objects meet.
    for (auto it = m_d.m_selection.crbegin(); it != m_d.m_selection.crend(); ++it) {
        const ReportObject &o = l.bands[it->band].objects[it->index];
        for (const auto &[handle, point] : handlePoints(o, sceneRectOf(l, *it))) {
            const QPointF c = viewportTransform().map(point);
            if (std::abs(c.x() - pos.x()) <= kGrabPx && std::abs(c.y() - pos.y()) <= kGrabPx)
                return std::pair{*it, handle};
        }
    }
    return std::nullopt;
}

std::optional<ObjectRef> ReportDesignerCanvas::objectAt(const QPointF &scenePos) const
{
    const ReportLayout &l = m_d.m_layout;
    // Lines count as hit within grab of their segment; boxes are grown by half of grab on each
    // side.
    const double grab = grabMm();
    // Topmost first: the later object is painted over the earlier one.
    for (int b = int(l.bands.size()) - 1; b >= 0; --b) {
        for (int i = int(l.bands[b].objects.size()) - 1; i >= 0; --i) {
            const ReportObject &o = l.bands[b].objects[i];
            const QRectF r = sceneRectOf(l, {b, i});
            const bool near =
                o.kind == ReportObjectKind::Line
                    ? distanceToSegment(scenePos, r.topLeft(), r.bottomRight()) <= grab
                    : r.normalized().adjusted(-grab / 2, -grab / 2, grab / 2, grab / 2).contains(scenePos);
            if (near)
                return ObjectRef{b, i};
        }
    }
    return std::nullopt;
}

// Bands are half-open, [top, top + height), so a band of zero height is never hit and the points
// above the first band or below the last give -1.
int ReportDesignerCanvas::bandAt(const QPointF &scenePos) const
{
    const ReportLayout &l = m_d.m_layout;
    for (int b = 0; b < l.bands.size(); ++b) {
        const double top = bandTop(l, b);
        if (scenePos.y() >= top && scenePos.y() < top + l.bands[b].height)
            return b;
    }
    return -1;
}

// Only x from the gutter's left edge to the paper's right edge counts. Each band is tested at its
// bottom, bandTop(b + 1), so the top of band 0 cannot be dragged.
int ReportDesignerCanvas::bandEdgeAt(const QPointF &scenePos) const
{
    const ReportLayout &l = m_d.m_layout;
    if (scenePos.x() < -kGutter || scenePos.x() > l.page.pageSize().width())
        return -1;
    const double grab = grabMm();
    // The last of bands with a common edge: a band of no height can still be pulled open.
    for (int b = int(l.bands.size()) - 1; b >= 0; --b)
        if (std::abs(scenePos.y() - bandTop(l, b + 1)) <= grab)
            return b;
    return -1;
}

void ReportDesignerCanvas::updateCursor(const QPoint &pos, const QPointF &scenePos)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    const std::optional<ObjectRef> hit = objectAt(scenePos);
    if (const auto handle = handleAt(pos))
        shape = handleCursor(*m_d.object(handle->first), handle->second);
    else if (bandEdgeAt(scenePos) >= 0 && (!hit || scenePos.x() < 0))
        shape = Qt::SplitVCursor;
    else if (hit)
        shape = Qt::SizeAllCursor;
    viewport()->setCursor(shape);
}

// A frame smaller than grab in both directions is ignored, so a plain click selects nothing.
// Objects are taken when their rect, grown by a quarter of grab, meets the frame; they need not
// lie inside it. selectMany is called only on a change, not on every move.
void ReportDesignerCanvas::selectFramed()
{
    const ReportLayout &l = m_d.m_layout;
    const QRectF frame = QRectF(m_pressScene, m_currentScene).normalized();
    if (frame.width() < grabMm() && frame.height() < grabMm())
        return;
    QList<ObjectRef> refs = m_frameBase;
    const double g = grabMm() / 4;
    for (int b = 0; b < l.bands.size(); ++b)
        for (int i = 0; i < l.bands[b].objects.size(); ++i)
            if (frame.intersects(sceneRectOf(l, {b, i}).normalized().adjusted(-g, -g, g, g)) &&
                !refs.contains(ObjectRef{b, i}))
                refs << ObjectRef{b, i};
    if (refs != m_d.m_selection)
        m_d.selectMany(refs);
}

// With no current band (negative), the objects of every band are selected.
void ReportDesignerCanvas::selectAllInBand()
{
    const ReportLayout &l = m_d.m_layout;
    QList<ObjectRef> refs;
    const int band = m_d.m_currentBand;
    for (int b = 0; b < l.bands.size(); ++b)
        if (band < 0 || b == band)
            for (int i = 0; i < l.bands[b].objects.size(); ++i)
                refs << ObjectRef{b, i};
    m_d.selectMany(refs);
}

// E.g. 4 px at 3.78 px per mm is about 1.06 mm; only the horizontal scale is used.
double ReportDesignerCanvas::grabMm() const
{
    return kGrabPx / transform().m11();
}

// Any text is accepted here; dropEvent decides if it can be placed.
void ReportDesignerCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void ReportDesignerCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void ReportDesignerCanvas::dropEvent(QDropEvent *event)
{
    // Drops of empty text or outside every band are left unaccepted and change nothing.
    const QString expression = event->mimeData()->text().trimmed();
    const QPointF scenePos = mapToScene(event->position().toPoint());
    const int band = bandAt(scenePos);
    if (expression.isEmpty() || band < 0)
        return;
    const ReportLayout &l = m_d.m_layout;
    // The field lands at the same place point a click would set, relative to the band and snapped
    // to 0.5 mm.
    m_d.insertField(expression, band,
                    QPointF(snap(std::max(0.0, scenePos.x() - l.page.margins.left()), 0.5), snap(scenePos.y() - bandTop(l, band), 0.5)));
    event->acceptProposedAction();
}
