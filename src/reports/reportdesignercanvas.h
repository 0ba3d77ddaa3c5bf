#pragma once

#include "reports/reportdesigner.h"

#include <QGraphicsView>

#include <optional>
#include <utility>

class QKeyEvent;
class QMouseEvent;
class QResizeEvent;
class QWheelEvent;

// The designer's page: the bands and their objects, in mm as scene units, and the mouse and keys
// that choose, move and resize them. It edits the designer's layout and selection.
class ReportDesignerCanvas : public QGraphicsView
{
public:
    using ObjectRef = ReportDesigner::ObjectRef;

    // mm: the smallest box a resize leaves.
    static constexpr double kMinSize = 0.5;
    // Where a band starts, in mm from the paper's top edge; `band` may be one past the last.
    static double bandTop(const ReportLayout &layout, int band);
    // Sums without the binary noise of repeated 0.1 steps, so 10 + 0.1 + 0.1 is stored as 10.2.
    static double tidy(double mm);
    static QRectF tidy(const QRectF &r);

    explicit ReportDesignerCanvas(ReportDesigner &designer);

    // After the layout changed: the scene grows or shrinks with the bands and is drawn again.
    void layoutChanged();
    // A chosen zoom keeps what was in the middle there; fitting the width keeps the top line.
    void applyZoom(double zoom, bool keepTop);
    // Scrolls the current object into view.
    void reveal();
    // The zoom at which the whole sheet is as wide as the viewport.
    double widthZoom() const;

protected:
    void drawBackground(QPainter *p, const QRectF &exposed) override;
    void drawForeground(QPainter *p, const QRectF &) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A field dragged from the field list lands where it is dropped.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Drag
    {
        None,
        Move,
        Resize,
        BandHeight,
        Frame,
    };

    // Text in points at print size, inside a box given in mm.
    void drawLabel(QPainter *p, const QRectF &mm, const QString &text, double pt, int flags,
                   const QColor &color, bool bold = false) const;
    void drawObject(QPainter *p, const ReportObject &o, const QRectF &r) const;
    double grabMm() const;
    std::optional<std::pair<ObjectRef, int>> handleAt(const QPoint &pos) const;
    std::optional<ObjectRef> objectAt(const QPointF &scenePos) const;
    int bandAt(const QPointF &scenePos) const;
    int bandEdgeAt(const QPointF &scenePos) const;
    void updateCursor(const QPoint &pos, const QPointF &scenePos);
    void selectFramed();
    void selectAllInBand();

    ReportDesigner &m_d;
    Drag m_drag = Drag::None;
    QPointF m_pressScene;
    QPointF m_currentScene;
    ReportLayout m_before;
    QList<std::pair<ObjectRef, QRectF>> m_startRects;
    ObjectRef m_resizeRef;
    int m_handle = 0;
    int m_band = -1;
    double m_startHeight = 0;
    QList<ObjectRef> m_frameBase;
};
