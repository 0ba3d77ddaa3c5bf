#pragma once

#include "reports/reportlayout.h"

#include <QDialog>
#include <QHash>
#include <QPointF>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class ZoomBox;
class QTreeWidget;
class QDoubleSpinBox;
class QFontComboBox;
class QGridLayout;
class QGraphicsView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class Report;
class ReportDesignerCanvas;
class UiServices;

// Makes Report::design open the ReportDesigner. The program calls it once at start-up.
void installReportDesigner(UiServices &ui);

// Opens the designer on a report that was loaded from the layout file `path` and then filled by
// the calling window (company name, order number, ...), so the user sees what prints. When the
// user confirms a change, the edited layout is written back to `path`; the objects the window
// filled keep what the file holds, unless the user edited them. A failure to write is shown.
// Returns true when the file was written.
bool designLayoutFile(Report &report, const QString &path, QWidget *parent, UiServices &ui);

// 报表设计: the page with its bands at a zoom, the objects laid on them, and a property panel.
// Objects are chosen by click (Ctrl+click adds, a drag on empty paper frames several, Ctrl+A
// takes the band's) or in the object list, moved by mouse (0.5 mm steps, with Alt 0.1 mm) or
// arrow keys (0.5 mm; Ctrl 0.1 mm), resized by their handles or Shift+arrows, and edited in the
// panel; every measure is in mm. A band's height is dragged at its bottom edge in the caption
// column. Ctrl+Z undoes. "确定" hands the edited layout to the report, "取消" leaves the report
// as it was (asking first when something changed).
class ReportDesigner : public QDialog
{
    Q_OBJECT

public:
    // An object by band and position in its band.
    struct ObjectRef
    {
        int band = -1;
        int index = -1;
        bool operator==(const ObjectRef &) const = default;
    };

    ReportDesigner(Report &report, UiServices &ui, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The layout as edited so far.
    const ReportLayout &layout() const { return m_layout; }
    // Whether "确定" would change the report's layout.
    bool isModified() const;

    // The selection; the last chosen object is the one the panel shows.
    const QList<ObjectRef> &selection() const { return m_selection; }
    const ReportObject *currentObject() const;
    // Selects the object of that name (ignoring letter case); false when there is none.
    bool selectObject(const QString &name, bool addToSelection = false);
    void select(const ObjectRef &ref, bool addToSelection = false);
    void selectMany(const QList<ObjectRef> &refs);
    void clearSelection();
    // The band new objects go to and the panel's band part edits.
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    // Edits of the selection. Each is one step of undo.
    void moveSelection(double dxMm, double dyMm);
    void resizeSelection(double dwMm, double dhMm);
    // Adds an object to the current band (a band is made when there is none) and selects it:
    // where the user last clicked on the paper of that band, else where it covers no other
    // object.
    void addObject(ReportObjectKind kind);
    // Adds a text object printing `expression` (a field "[ds."名称"]", "[Line#]", ...) and selects
    // it: at `mm` of `band` (a drop), else where addObject() would put it, in the data band
    // over the field's dataset when the user has not clicked into another band.
    void insertField(const QString &expression, int band = -1, const QPointF &mm = {});
    // The list of the report's fields (by dataset) and the printing's own values.
    QTreeWidget *fieldList() const { return m_fields; }
    // How the page shows an object's text: fields by their names (【规格型号】), the row number
    // as 【序号】, and so on, instead of the expressions that print them.
    static QString displayText(const QString &text);
    void deleteSelection();
    void setBandHeight(int band, double heightMm);
    void addBand(BandKind kind);
    // Asks before removing a band that holds objects.
    void deleteBand(int band);
    bool canUndo() const { return !m_undo.isEmpty(); }
    void undo();

    // 打开 and 保存: a layout file chosen by the user.
    bool openLayout();
    bool saveLayout();
    void pageSetup();
    // The report as it prints now, with the data bound to it.
    void previewReport();

    // A factor of the paper's real size on screen.
    double zoom() const { return m_zoom; }
    void setZoom(double factor);
    void fitWidth();
    // Where a point of a band (mm from the band's left margin and top) is on the canvas's viewport.
    QPoint viewportPoint(int band, const QPointF &mm) const;
    QGraphicsView *canvas() const;

    static QString bandCaption(const ReportBand &band);
    static QString kindCaption(ReportObjectKind kind);

protected:
    void reject() override;
    void accept() override;

private:
    friend class ReportDesignerCanvas;

    enum class Change
    {
        Geometry,  // positions and sizes
        Content,   // other properties of objects or bands
        Structure, // objects or bands added, removed, renamed, moved between bands
    };

    void buildToolBar(class QToolBar *bar);
    QWidget *buildPanel();
    void addRow(QGridLayout *grid, const QString &label, QWidget *field);
    void showRow(QWidget *field, bool shown);
    QDoubleSpinBox *mmBox(const char *name, double min, double max);

    ReportObject *object(const ObjectRef &ref);
    const ReportObject *object(const ObjectRef &ref) const;
    QList<ReportObject *> selectedObjects();
    // Keeps a copy for undo; edits with the same non-empty key in a row keep only the first.
    void remember(const QString &mergeKey = {});
    void pushUndo(const ReportLayout &before);
    void changed(Change change);
    void selectionChanged();
    void refreshPanel();
    void refreshObjectList();
    void updateStatus();
    void showCursorPosition(const QPointF &scenePos);
    void updateActions();
    QString uniqueName(ReportObjectKind kind) const;
    // The band a new object goes to (a title band is made in an empty layout), where in it, and
    // the adding itself.
    int bandForNew();
    QPointF placeFor(int band, const QSizeF &size);
    void addAndSelect(int band, const ReportObject &object);
    // Moves objects whose top now lies in another band into that band.
    void rehomeObjects(const QList<ObjectRef> &refs);

    // Panel edits: applied to the current object, or to every selected object that has the
    // property.
    void editCurrent(const QString &key, const std::function<void(ReportObject &)> &edit,
                     Change change = Change::Content);
    void editSelected(const QString &key, const QList<ReportObjectKind> &kinds,
                      const std::function<void(ReportObject &)> &edit);
    void editBand(const QString &key, const std::function<void(ReportBand &)> &edit, Change change);
    void nameEdited();
    void loadPicture();

    Report &m_report;
    UiServices &m_ui;
    ReportLayout m_layout;
    QList<ObjectRef> m_selection;
    int m_currentBand = -1;
    QList<ReportLayout> m_undo;
    QString m_lastMergeKey;
    double m_zoom = 1.0;
    bool m_fitWidth = true;
    bool m_panelEditing = false; // a change made by the panel does not reload the panel

    ReportDesignerCanvas *m_canvas = nullptr;
    QTreeWidget *m_fields = nullptr;
    // Where the user last clicked on empty paper: band and mm within it.
    std::optional<std::pair<int, QPointF>> m_placeAt;
    QLabel *m_status = nullptr;
    QLabel *m_cursor = nullptr;
    ZoomBox *m_zoomBox = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_deleteBandAction = nullptr;

    QComboBox *m_objectList = nullptr;
    QGroupBox *m_objectGroup = nullptr;
    QGridLayout *m_objectForm = nullptr;
    QHash<QWidget *, QLabel *> m_labels; // the label of each panel input
    QLabel *m_kindLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_visible = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QFontComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QWidget *m_fontStyles = nullptr;
    QWidget *m_frameSides = nullptr;
    QCheckBox *m_frameLeft = nullptr;
    QCheckBox *m_frameTop = nullptr;
    QCheckBox *m_frameRight = nullptr;
    QCheckBox *m_frameBottom = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QComboBox *m_format = nullptr;
    QDoubleSpinBox *m_charSpacing = nullptr;
    QComboBox *m_symbology = nullptr;
    QCheckBox *m_showText = nullptr;
    QWidget *m_pictureButtons = nullptr;
    QCheckBox *m_keepAspect = nullptr;

    QGroupBox *m_bandGroup = nullptr;
    QGridLayout *m_bandForm = nullptr;
    QLabel *m_bandKind = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_dataset = nullptr;
    QSpinBox *m_padTo = nullptr;
    QCheckBox *m_canGrow = nullptr;
};
