/*
 * Edits a working copy of a report's layout in a dialog: bands stacked down the page, each holding
 * text, picture, barcode, line and rectangle objects placed in millimetres. The field list, the
 * canvas and the property panel all change that copy through a few edit methods. Each edit records
 * an undo snapshot with remember() and then calls changed(), which refreshes the canvas, object
 * list, panel, actions and status line. The selection is a list of band/index references whose
 * last entry is the object the panel shows, and every edit that adds or removes bands or objects
 * has to keep those references and m_currentBand in range. Accepting copies the working layout
 * into the report only when it differs. Two free functions install the dialog as the report's
 * design function and write a designed layout back to its file, restoring the values filled in for
 * one print.
 */
#include "reports/reportdesigner.h"

#include "reports/pagesetupdialog.h"
#include "reports/report.h"
#include "reports/reportdesignercanvas.h"
#include "reports/reportrenderer.h"
#include "reports/zoombox.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsView>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using ObjectRef = ReportDesigner::ObjectRef;

namespace {

// Range that setZoom clamps to; fitWidth uses the same floor but caps at 2.0 instead.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 8.0;
// Number of undo snapshots kept; pushUndo drops the oldest one as soon as the list grows past
// this.
constexpr int kUndoDepth = 200;

// File dialog filter shared by openLayout and saveLayout; saveLayout also appends the .fr3 suffix
// when the chosen name has none.
const QString kLayoutFilter = QStringLiteral("报表格式 (*.fr3);;所有文件 (*)");

// Prefix that uniqueName numbers from, so Text objects become text1, text2 and so on; a kind not
// listed yields an empty prefix.
QString kindPrefix(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("text");
    case ReportObjectKind::Picture:
        return QStringLiteral("picture");
    case ReportObjectKind::Barcode:
        return QStringLiteral("barcode");
    case ReportObjectKind::Line:
        return QStringLiteral("line");
    case ReportObjectKind::Rectangle:
        return QStringLiteral("rect");
    }
    return {};
}

// Band kind captions used by the band menu, the panel, the status line, the object list and the
// cursor readout.
QString bandKindCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::DataHeader:
        return QStringLiteral("数据表头");
    case BandKind::Data:
        return QStringLiteral("数据");
    case BandKind::DataFooter:
        return QStringLiteral("数据表尾");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    case BandKind::Summary:
        return QStringLiteral("报表汇总");
    }
    return {};
}

// The order bands print in; a new band goes after the last of its rank.
int bandRank(BandKind kind)
{
    // Rank 2 groups header, data and footer so addBand can keep a data group together; a kind not
    // listed falls back to rank 2.
    switch (kind) {
    case BandKind::ReportTitle:
        return 0;
    case BandKind::PageHeader:
        return 1;
    case BandKind::DataHeader:
    case BandKind::Data:
    case BandKind::DataFooter:
        return 2;
    case BandKind::Summary:
        return 3;
    case BandKind::PageFooter:
        return 4;
    }
    return 2;
}

double defaultBandHeight(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
    case BandKind::Summary:
        return 20;
    case BandKind::PageHeader:
    case BandKind::PageFooter:
        return 10;
    default:
        return 8;
    }
}

// A copy that shares no storage with the original: objects found by name are written through
// pointers, which do not detach a shared list.
ReportLayout independentCopy(const ReportLayout &layout)
{
    ReportLayout copy = layout;
    copy.bands.detach();
    for (ReportBand &band : copy.bands)
        band.objects.detach();
    return copy;
}

} // namespace

namespace {

// Zoom presets; the first is marked ZoomBox::Fit::PageWidth, and the box's fitChosen signal is
// connected to fitWidth rather than setZoom.
QList<ZoomBox::Choice> zoomChoices()
{
    return {{QStringLiteral("页宽"), 0, ZoomBox::Fit::PageWidth}, {QStringLiteral("50%"), 0.5},
            {QStringLiteral("75%"), 0.75}, {QStringLiteral("100%"), 1.0}, {QStringLiteral("150%"), 1.5},
            {QStringLiteral("200%"), 2.0}, {QStringLiteral("300%"), 3.0}, {QStringLiteral("400%"), 4.0}};
}

// Caption and flag pair for the alignment combos; the flag is stored as item data so refreshPanel
// can find the row that matches an object's masked alignment.
struct AlignChoice
{
    const char *text;
    Qt::Alignment value;
};

const AlignChoice kHAligns[] = {{"左对齐", Qt::AlignLeft},
                                {"居中", Qt::AlignHCenter},
                                {"右对齐", Qt::AlignRight},
                                {"两端对齐", Qt::AlignJustify}};
const AlignChoice kVAligns[] = {
    {"顶端", Qt::AlignTop}, {"居中", Qt::AlignVCenter}, {"底端", Qt::AlignBottom}};

// Formats offered in the editable format box; the user may also type any other format, which is
// stored trimmed.
const char *const kFormats[] = {"", "0.00", ",#.00", "0", "yyyy-MM-dd", "yyyy年MM月dd日", "hh:mm"};

// What the printing itself supplies, by the name the page shows.
struct OwnValue
{
    const char *caption;
    const char *expression;
};
// displayText compares these expressions without their brackets and ignoring case, and shows the
// caption in their place.
const OwnValue kOwnValues[] = {{"序号", "[Line#]"},      {"页码", "[Page#]"}, {"总页数", "[TotalPages#]"},
                               {"打印日期", "[Date]"}, {"打印时间", "[Time]"}};

// The field list: a field is dragged onto the page as the expression that prints it.
class FieldTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Drags carry plain text only, so whatever accepts the drop receives the expression as
    // ordinary text.
    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }
    // Only the first dragged item counts; a dataset heading carries no expression, so no drag data
    // is produced for it.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setText(items.first()->data(0, Qt::UserRole).toString());
        return data;
    }
};

} // namespace

// Builds every widget first and then calls changed(), so the refresh finds each panel input in
// place. The dialog works on an independent copy of the report's layout, and nothing reaches the
// report before accept().
ReportDesigner::ReportDesigner(Report &report, UiServices &ui, QWidget *parent)
    : QDialog(parent), m_report(report), m_ui(ui), m_layout(independentCopy(report.layout()))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(m_layout.name.isEmpty() ? QStringLiteral("报表设计")
                                           : QStringLiteral("报表设计 - %1").arg(m_layout.name));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_canvas = new ReportDesignerCanvas(*this);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerToolBar"));
    buildToolBar(bar);

    auto *panelScroll = new QScrollArea(this);
    panelScroll->setObjectName(QStringLiteral("propertyPanel"));
    panelScroll->setWidget(buildPanel());
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setMinimumWidth(290);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_fields = new FieldTree(this);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    m_fields->setAccessibleName(QStringLiteral("字段"));
    m_fields->setHeaderLabel(QStringLiteral("字段（双击或拖到页面上）"));
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    m_fields->setMinimumWidth(150);
    // One top-level item per dataset; each field under it stores an expression such as
    // [Orders."Qty"] as user-role data, which drags and double-clicks use.
    for (const QString &name : m_report.data().datasetNames()) {
        const ReportDataset *dataset = m_report.data().dataset(name);
        auto *top = new QTreeWidgetItem(m_fields, {QStringLiteral("数据 %1").arg(name)});
        for (const QString &field : dataset->fields()) {
            auto *item = new QTreeWidgetItem(top, {field});
            item->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(name, field));
        }
        top->setExpanded(true);
    }
    // Values the printing supplies get their own branch, each with its bracketed expression as
    // data.
    auto *own = new QTreeWidgetItem(m_fields, {QStringLiteral("打印")});
    for (const OwnValue &value : kOwnValues) {
        auto *item = new QTreeWidgetItem(own, {QString::fromUtf8(value.caption)});
        item->setData(0, Qt::UserRole, QString::fromUtf8(value.expression));
    }
    own->setExpanded(true);
    // A double-click inserts a text object at an automatically chosen spot; branch headings have
    // no expression and are ignored.
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString expression = item->data(0, Qt::UserRole).toString();
        if (!expression.isEmpty())
            insertField(expression);
    });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_fields);
    splitter->addWidget(m_canvas);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    // Panes cannot collapse to nothing, so the field list and the panel always stay reachable.
    splitter->setChildrenCollapsible(false);
    // The page gets the room; the field list only what its names need.
    splitter->setSizes({170, 2000, 290});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_cursor = new QLabel(this);
    m_cursor->setObjectName(QStringLiteral("cursorLabel"));
    m_cursor->setMinimumWidth(200);
    // No default button: Enter finishes an entry in the panel and must not close the designer.
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ReportDesigner::accept);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ReportDesigner::reject);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 6);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_cursor);
    bottom->addSpacing(12);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Opens at nine tenths of the primary screen's available area, so 1920×1040 gives 1728×936;
    // with no screen a fixed size is used.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(available.width() * 9 / 10, available.height() * 9 / 10);
    } else {
        resize(1200, 800);
    }
    // Starts with the first band current and nothing selected; changed(Structure) then fills the
    // object list and panel, and fitWidth sets the first zoom.
    m_currentBand = m_layout.bands.isEmpty() ? -1 : 0;
    changed(Change::Structure);
    fitWidth();
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildToolBar(QToolBar *bar)
{
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates a toolbar action with an object name and an optional shortcut; the tooltip shows the
    // shortcut in the platform's notation, and slot may be a member function or a lambda.
    auto add = [&](const QString &text, const char *name, const QKeySequence &key, auto slot) {
        QAction *action = bar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("打开"), "openAction", QKeySequence::Open, [this] { openLayout(); });
    add(QStringLiteral("保存"), "saveAction", QKeySequence::Save, [this] { saveLayout(); });
    bar->addSeparator();
    // Kept so updateActions can enable undo only while snapshots exist.
    m_undoAction = add(QStringLiteral("撤销"), "undoAction", QKeySequence::Undo, &ReportDesigner::undo);
    bar->addSeparator();
    add(QStringLiteral("文本"), "addTextAction", QKeySequence(Qt::CTRL | Qt::Key_1),
        [this] { addObject(ReportObjectKind::Text); });
    add(QStringLiteral("图片"), "addPictureAction", QKeySequence(Qt::CTRL | Qt::Key_2),
        [this] { addObject(ReportObjectKind::Picture); });
    add(QStringLiteral("条码"), "addBarcodeAction", QKeySequence(Qt::CTRL | Qt::Key_3),
        [this] { addObject(ReportObjectKind::Barcode); });
    add(QStringLiteral("线条"), "addLineAction", QKeySequence(Qt::CTRL | Qt::Key_4),
        [this] { addObject(ReportObjectKind::Line); });
    add(QStringLiteral("矩形"), "addRectAction", QKeySequence(Qt::CTRL | Qt::Key_5),
        [this] { addObject(ReportObjectKind::Rectangle); });
    // Del itself belongs to the page: in an input of the panel it deletes characters.
    m_deleteAction =
        add(QStringLiteral("删除"), "deleteAction", QKeySequence(), &ReportDesigner::deleteSelection);
    m_deleteAction->setToolTip(QStringLiteral("删除选中的对象 (Del)"));
    bar->addSeparator();

    auto *bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("addBandMenu"));
    // Menu entries in print order; each one hands its kind to addBand, which chooses where the
    // band goes.
    for (BandKind kind : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::DataHeader, BandKind::Data,
                          BandKind::DataFooter, BandKind::Summary, BandKind::PageFooter}) {
        QAction *action = bandMenu->addAction(bandKindCaption(kind));
        connect(action, &QAction::triggered, this, [this, kind] { addBand(kind); });
    }
    QAction *addBandAction = bar->addAction(QStringLiteral("添加带区"));
    addBandAction->setObjectName(QStringLiteral("addBandAction"));
    addBandAction->setMenu(bandMenu);
    // With an instant popup, a click on the toolbar button opens the menu at once instead of
    // needing the arrow.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(addBandAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    // Deletes the current band, which can differ from the band of the selected objects;
    // updateActions disables it when no band is current.
    m_deleteBandAction = add(QStringLiteral("删除带区"), "deleteBandAction", QKeySequence(),
                             [this] { deleteBand(m_currentBand); });
    bar->addSeparator();
    add(QStringLiteral("页面设置"), "pageSetupAction", QKeySequence(), &ReportDesigner::pageSetup);
    add(QStringLiteral("预览"), "previewAction", QKeySequence(Qt::Key_F5), &ReportDesigner::previewReport);
    bar->addSeparator();

    // Each step divides or multiplies by 1.25, for example 1.0 to 1.25 to 1.5625; setZoom clamps
    // the result to 0.25–8 and leaves fit-width mode.
    add(QStringLiteral("缩小"), "zoomOutAction", QKeySequence::ZoomOut, [this] { setZoom(m_zoom / 1.25); });
    m_zoomBox = new ZoomBox(zoomChoices(), bar);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &ZoomBox::zoomChosen, this, &ReportDesigner::setZoom);
    connect(m_zoomBox, &ZoomBox::fitChosen, this, [this] { fitWidth(); });
    add(QStringLiteral("放大"), "zoomInAction", QKeySequence::ZoomIn, [this] { setZoom(m_zoom * 1.25); });
}

// Millimetre spin box used for geometry, spacing and line width: two decimals, 0.1 mm steps, and
// faster stepping while an arrow is held.
QDoubleSpinBox *ReportDesigner::mmBox(const char *name, double min, double max)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    // A value counts when it is finished, not at every digit typed.
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

QWidget *ReportDesigner::buildPanel()
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);

    auto *listForm = new QFormLayout;
    m_objectList = new QComboBox;
    m_objectList->setObjectName(QStringLiteral("objectList"));
    m_objectList->setMaxVisibleItems(25);
    m_objectList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_objectList->setMinimumContentsLength(14);
    listForm->addRow(QStringLiteral("对象(&O)："), m_objectList);
    column->addLayout(listForm);
    // Item data holds the object's band and index as a QPoint; choosing an entry selects that
    // object alone and scrolls it into view.
    connect(m_objectList, &QComboBox::activated, this, [this](int index) {
        const QPoint ref = m_objectList->itemData(index).toPoint();
        select(ObjectRef{ref.x(), ref.y()});
        m_canvas->reveal();
    });

    m_objectGroup = new QGroupBox(QStringLiteral("对象"));
    m_objectGroup->setObjectName(QStringLiteral("objectGroup"));
    // A grid rather than a form layout: rows come and go with the object's kind.
    m_objectForm = new QGridLayout(m_objectGroup);
    m_objectForm->setColumnStretch(1, 1);

    m_kindLabel = new QLabel;
    m_kindLabel->setObjectName(QStringLiteral("kindLabel"));
    addRow(m_objectForm, QStringLiteral("种类："), m_kindLabel);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("nameEdit"));
    addRow(m_objectForm, QStringLiteral("名称(&N)："), m_name);
    connect(m_name, &QLineEdit::editingFinished, this, &ReportDesigner::nameEdited);

    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setTabChangesFocus(true);
    // Leaves room for four lines of text plus frame padding.
    m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() * 4 + 12);
    addRow(m_objectForm, QStringLiteral("内容(&E)："), m_text);
    // Fires on every keystroke; the merge key "text" turns a run of typing in one object into a
    // single undo step until the selection changes.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text->toPlainText();
        editCurrent(QStringLiteral("text"), [&](ReportObject &o) { o.text = text; });
    });

    // Positions may be negative; refreshPanel resets the width and height minimum for each object,
    // allowing negatives only for lines.
    m_x = mmBox("xBox", -1000, 3000);
    m_y = mmBox("yBox", -1000, 3000);
    m_width = mmBox("widthBox", -3000, 3000);
    m_height = mmBox("heightBox", -3000, 3000);
    addRow(m_objectForm, QStringLiteral("X(&X)："), m_x);
    addRow(m_objectForm, QStringLiteral("Y(&Y)："), m_y);
    addRow(m_objectForm, QStringLiteral("宽(&W)："), m_width);
    addRow(m_objectForm, QStringLiteral("高(&H)："), m_height);
    // Connects one geometry box to a rectangle setter. With no merge key, each committed value is
    // its own undo step, and only the last selected object changes, unlike the editSelected
    // inputs.
    auto geometry = [this](QDoubleSpinBox *box, auto set) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
            editCurrent(
                {}, [&](ReportObject &o) { set(o.rect, v); }, Change::Geometry);
        });
    };
    // moveLeft and moveTop keep the size, while setWidth and setHeight keep the top-left corner
    // fixed.
    geometry(m_x, [](QRectF &r, double v) { r.moveLeft(v); });
    geometry(m_y, [](QRectF &r, double v) { r.moveTop(v); });
    geometry(m_width, [](QRectF &r, double v) { r.setWidth(v); });
    geometry(m_height, [](QRectF &r, double v) { r.setHeight(v); });

    m_fontFamily = new QFontComboBox;
    m_fontFamily->setObjectName(QStringLiteral("fontFamilyBox"));
    m_fontFamily->setWritingSystem(QFontDatabase::SimplifiedChinese);
    addRow(m_objectForm, QStringLiteral("字体(&F)："), m_fontFamily);
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        // Choosing the layout's default family stores an empty family, and refreshPanel shows an
        // empty family as that default, so the default never becomes an explicit name on the
        // object.
        const QString family = font.family() == ReportLayout::defaultFontFamily() ? QString() : font.family();
        // Font edits reach every selected text object; other kinds in the selection are left as
        // they are.
        editSelected(QStringLiteral("font"), {ReportObjectKind::Text},
                     [&](ReportObject &o) { o.font.family = family; });
    });

    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setObjectName(QStringLiteral("fontSizeBox"));
    m_fontSize->setRange(4, 96);
    m_fontSize->setDecimals(1);
    m_fontSize->setSingleStep(0.5);
    m_fontSize->setSuffix(QStringLiteral(" 磅"));
    m_fontSize->setKeyboardTracking(false);
    addRow(m_objectForm, QStringLiteral("字号(&Z)："), m_fontSize);
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.font.sizePt = v; });
    });

    m_fontStyles = new QWidget;
    auto *styles = new QHBoxLayout(m_fontStyles);
    styles->setContentsMargins(0, 0, 0, 0);
    m_bold = new QCheckBox(QStringLiteral("粗体(&B)"));
    m_bold->setObjectName(QStringLiteral("boldBox"));
    m_italic = new QCheckBox(QStringLiteral("斜体(&I)"));
    m_italic->setObjectName(QStringLiteral("italicBox"));
    m_underline = new QCheckBox(QStringLiteral("下划线(&U)"));
    m_underline->setObjectName(QStringLiteral("underlineBox"));
    for (QCheckBox *box : {m_bold, m_italic, m_underline})
        styles->addWidget(box);
    styles->addStretch(1);
    addRow(m_objectForm, QString(), m_fontStyles);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.font.bold = on; });
    });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.font.italic = on; });
    });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.font.underline = on; });
    });

    m_hAlign = new QComboBox;
    m_hAlign->setObjectName(QStringLiteral("hAlignBox"));
    for (const AlignChoice &a : kHAligns)
        m_hAlign->addItem(QString::fromUtf8(a.text), int(a.value));
    addRow(m_objectForm, QStringLiteral("对齐(&A)："), m_hAlign);
    // Replaces only the horizontal bits: an object aligned Left|VCenter that is set to right
    // alignment ends up Right|VCenter.
    connect(m_hAlign, &QComboBox::activated, this, [this](int index) {
        const auto h = Qt::Alignment(m_hAlign->itemData(index).toInt());
        editSelected({}, {ReportObjectKind::Text},
                     [&](ReportObject &o) { o.alignment = (o.alignment & Qt::AlignVertical_Mask) | h; });
    });
    m_vAlign = new QComboBox;
    m_vAlign->setObjectName(QStringLiteral("vAlignBox"));
    for (const AlignChoice &a : kVAligns)
        m_vAlign->addItem(QString::fromUtf8(a.text), int(a.value));
    addRow(m_objectForm, QStringLiteral("垂直(&V)："), m_vAlign);
    // Mirror of the horizontal combo: the horizontal bits are kept and the vertical ones replaced.
    connect(m_vAlign, &QComboBox::activated, this, [this](int index) {
        const auto v = Qt::Alignment(m_vAlign->itemData(index).toInt());
        editSelected({}, {ReportObjectKind::Text},
                     [&](ReportObject &o) { o.alignment = (o.alignment & Qt::AlignHorizontal_Mask) | v; });
    });

    m_wordWrap = new QCheckBox(QStringLiteral("自动换行(&R)"));
    m_wordWrap->setObjectName(QStringLiteral("wordWrapBox"));
    addRow(m_objectForm, QString(), m_wordWrap);
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.wordWrap = on; });
    });

    m_format = new QComboBox;
    m_format->setObjectName(QStringLiteral("formatBox"));
    m_format->setEditable(true);
    m_format->setInsertPolicy(QComboBox::NoInsert);
    for (const char *format : kFormats)
        m_format->addItem(QString::fromUtf8(format));
    m_format->lineEdit()->setPlaceholderText(QStringLiteral("（原样）"));
    addRow(m_objectForm, QStringLiteral("显示格式(&M)："), m_format);
    // Runs both when an entry is picked and when typing ends, so a typed format counts as well;
    // surrounding spaces are dropped.
    auto formatChosen = [this] {
        const QString format = m_format->currentText().trimmed();
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.format = format; });
    };
    connect(m_format, &QComboBox::activated, this, formatChosen);
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, formatChosen);

    // The minimum of zero is shown as the special text instead of a number.
    m_charSpacing = mmBox("charSpacingBox", 0, 100);
    m_charSpacing->setSpecialValueText(QStringLiteral("不调整"));
    addRow(m_objectForm, QStringLiteral("字符间距(&C)："), m_charSpacing);
    connect(m_charSpacing, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editSelected({}, {ReportObjectKind::Text}, [&](ReportObject &o) { o.charSpacing = v; });
    });

    m_symbology = new QComboBox;
    m_symbology->setObjectName(QStringLiteral("symbologyBox"));
    m_symbology->addItem(QStringLiteral("Code 128"), int(BarcodeSymbology::Code128));
    m_symbology->addItem(QStringLiteral("EAN-13"), int(BarcodeSymbology::Ean13));
    m_symbology->addItem(QStringLiteral("QR 码"), int(BarcodeSymbology::QrCode));
    addRow(m_objectForm, QStringLiteral("条码类型(&K)："), m_symbology);
    // Item data holds the symbology's enum value, which is cast back when an entry is chosen.
    connect(m_symbology, &QComboBox::activated, this, [this](int index) {
        const auto symbology = BarcodeSymbology(m_symbology->itemData(index).toInt());
        editSelected({}, {ReportObjectKind::Barcode}, [&](ReportObject &o) { o.symbology = symbology; });
    });
    m_showText = new QCheckBox(QStringLiteral("显示条码文字"));
    m_showText->setObjectName(QStringLiteral("showTextBox"));
    addRow(m_objectForm, QString(), m_showText);
    connect(m_showText, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Barcode}, [&](ReportObject &o) { o.showText = on; });
    });

    m_pictureButtons = new QWidget;
    auto *pictureRow = new QHBoxLayout(m_pictureButtons);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    auto *loadPicture = new QPushButton(QStringLiteral("载入图片(&P)…"));
    loadPicture->setObjectName(QStringLiteral("loadPictureButton"));
    loadPicture->setAutoDefault(false);
    connect(loadPicture, &QPushButton::clicked, this, &ReportDesigner::loadPicture);
    auto *clearPicture = new QPushButton(QStringLiteral("清除图片"));
    clearPicture->setObjectName(QStringLiteral("clearPictureButton"));
    clearPicture->setAutoDefault(false);
    // Clears the picture of the last selected object only, the same object that loading writes to.
    connect(clearPicture, &QPushButton::clicked, this,
            [this] { editCurrent({}, [](ReportObject &o) { o.picture.clear(); }); });
    pictureRow->addWidget(loadPicture);
    pictureRow->addWidget(clearPicture);
    pictureRow->addStretch(1);
    addRow(m_objectForm, QStringLiteral("图片："), m_pictureButtons);
    m_keepAspect = new QCheckBox(QStringLiteral("保持比例"));
    m_keepAspect->setObjectName(QStringLiteral("keepAspectBox"));
    addRow(m_objectForm, QString(), m_keepAspect);
    connect(m_keepAspect, &QCheckBox::toggled, this, [this](bool on) {
        editSelected({}, {ReportObjectKind::Picture}, [&](ReportObject &o) { o.keepAspect = on; });
    });

    m_frameSides = new QWidget;
    m_frameSides->setAccessibleName(QStringLiteral("边框"));
    auto *sides = new QHBoxLayout(m_frameSides);
    sides->setContentsMargins(0, 0, 0, 0);
    // Pairs each checkbox pointer with its caption and frame flag, so one loop builds and connects
    // all four sides.
    const std::pair<QCheckBox **, std::pair<const char *, FrameSide>> sideBoxes[] = {
        {&m_frameLeft, {"左", FrameLeft}},
        {&m_frameTop, {"上", FrameTop}},
        {&m_frameRight, {"右", FrameRight}},
        {&m_frameBottom, {"下", FrameBottom}},
    };
    const char *sideNames[] = {"frameLeftBox", "frameTopBox", "frameRightBox", "frameBottomBox"};
    int n = 0;
    for (const auto &[box, side] : sideBoxes) {
        *box = new QCheckBox(QString::fromUtf8(side.first));
        (*box)->setObjectName(QString::fromLatin1(sideNames[n++]));
        (*box)->setAccessibleName(QStringLiteral("%1边框").arg(QString::fromUtf8(side.first)));
        sides->addWidget(*box);
        const FrameSide flag = side.second;
        // Sets or clears only this side's bit on each selected text, picture or barcode object;
        // lines and rectangles are skipped.
        connect(*box, &QCheckBox::toggled, this, [this, flag](bool on) {
            editSelected({}, {ReportObjectKind::Text, ReportObjectKind::Picture, ReportObjectKind::Barcode},
                         [&](ReportObject &o) { o.frames = on ? (o.frames | flag) : (o.frames & ~flag); });
        });
    }
    auto *allSides = new QPushButton(QStringLiteral("全部"));
    allSides->setObjectName(QStringLiteral("frameAllButton"));
    allSides->setAutoDefault(false);
    connect(allSides, &QPushButton::clicked, this, [this] {
        const ReportObject *o = currentObject();
        // Toggles by the last selected object: if it has all four sides, every target loses them;
        // otherwise every target gets all four. With no current object, all four are set.
        const int frames = o && o->frames == FrameAll ? FrameNone : FrameAll;
        editSelected({}, {ReportObjectKind::Text, ReportObjectKind::Picture, ReportObjectKind::Barcode},
                     [&](ReportObject &x) { x.frames = frames; });
    });
    sides->addWidget(allSides);
    sides->addStretch(1);
    addRow(m_objectForm, QStringLiteral("边框："), m_frameSides);

    m_lineWidth = mmBox("lineWidthBox", 0, 10);
    m_lineWidth->setSingleStep(0.05);
    addRow(m_objectForm, QStringLiteral("线宽(&L)："), m_lineWidth);
    // An empty kind list lets every selected object take the value, lines and rectangles included.
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editSelected({}, {}, [&](ReportObject &o) { o.lineWidth = v; }); });

    m_visible = new QCheckBox(QStringLiteral("打印此对象"));
    m_visible->setObjectName(QStringLiteral("visibleBox"));
    addRow(m_objectForm, QString(), m_visible);
    connect(m_visible, &QCheckBox::toggled, this,
            [this](bool on) { editSelected({}, {}, [&](ReportObject &o) { o.visible = on; }); });
    column->addWidget(m_objectGroup);

    m_bandGroup = new QGroupBox(QStringLiteral("带区"));
    m_bandGroup->setObjectName(QStringLiteral("bandGroup"));
    m_bandForm = new QGridLayout(m_bandGroup);
    m_bandForm->setColumnStretch(1, 1);
    m_bandKind = new QLabel;
    m_bandKind->setObjectName(QStringLiteral("bandKindLabel"));
    addRow(m_bandForm, QStringLiteral("种类："), m_bandKind);
    m_bandHeight = mmBox("bandHeightBox", 0, 3000);
    addRow(m_bandForm, QStringLiteral("带区高度(&G)："), m_bandHeight);
    // Band edits go to m_currentBand, which setCurrentBand can move away from the selected
    // objects' band.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editBand(
            {}, [&](ReportBand &b) { b.height = v; }, Change::Geometry);
    });
    m_dataset = new QLineEdit;
    m_dataset->setObjectName(QStringLiteral("datasetEdit"));
    addRow(m_bandForm, QStringLiteral("数据集(&D)："), m_dataset);
    // Uses Structure rather than Content because the object list captions show a data band's
    // dataset, and that list is rebuilt only on structural changes or lost references.
    connect(m_dataset, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_dataset->text().trimmed();
        editBand(
            {}, [&](ReportBand &b) { b.dataset = name; }, Change::Structure);
    });
    m_padTo = new QSpinBox;
    m_padTo->setObjectName(QStringLiteral("padToBox"));
    // Zero shows as the special text; refreshPanel shows this row only for data bands.
    m_padTo->setRange(0, 999);
    m_padTo->setSpecialValueText(QStringLiteral("不补"));
    m_padTo->setKeyboardTracking(false);
    addRow(m_bandForm, QStringLiteral("补空行到倍数："), m_padTo);
    connect(m_padTo, &QSpinBox::valueChanged, this, [this](int v) {
        editBand(
            {}, [&](ReportBand &b) { b.padTo = v; }, Change::Content);
    });
    m_canGrow = new QCheckBox(QStringLiteral("随内容增高"));
    m_canGrow->setObjectName(QStringLiteral("canGrowBox"));
    addRow(m_bandForm, QString(), m_canGrow);
    connect(m_canGrow, &QCheckBox::toggled, this, [this](bool on) {
        editBand(
            {}, [&](ReportBand &b) { b.canGrow = on; }, Change::Content);
    });
    column->addWidget(m_bandGroup);
    column->addStretch(1);
    return panel;
}

// Appends a row below the last one. A captioned field gets a buddy label, so the caption's &
// mnemonic focuses the field, and the label is recorded in m_labels so showRow can hide it
// together with the field.
void ReportDesigner::addRow(QGridLayout *grid, const QString &label, QWidget *field)
{
    const int row = grid->rowCount();
    if (!label.isEmpty()) {
        auto *caption = new QLabel(label);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_labels.insert(field, caption);
    }
    grid->addWidget(field, row, 1);
}

// Hides or shows a field together with its caption, if addRow made one.
void ReportDesigner::showRow(QWidget *field, bool shown)
{
    field->setVisible(shown);
    if (QLabel *label = m_labels.value(field))
        label->setVisible(shown);
}

QString ReportDesigner::kindCaption(ReportObjectKind kind)
{
    switch (kind) {
    case ReportObjectKind::Text:
        return QStringLiteral("文本");
    case ReportObjectKind::Picture:
        return QStringLiteral("图片");
    case ReportObjectKind::Barcode:
        return QStringLiteral("条码");
    case ReportObjectKind::Line:
        return QStringLiteral("线条");
    case ReportObjectKind::Rectangle:
        return QStringLiteral("矩形");
    }
    return {};
}

// A data band bound to Orders reads 数据：Orders; any other kind, or a data band with no dataset,
// shows only the kind caption.
QString ReportDesigner::bandCaption(const ReportBand &band)
{
    const QString kind = bandKindCaption(band.kind);
    if (band.kind == BandKind::Data && !band.dataset.isEmpty())
        return QStringLiteral("%1：%2").arg(kind, band.dataset);
    return kind;
}

// Compares by value with the report's stored layout, so edits that are undone back to the starting
// state count as unmodified.
bool ReportDesigner::isModified() const
{
    return m_layout != m_report.layout();
}

// Resolves a band/index reference into the working layout. Any part out of range gives nullptr,
// which callers use to drop stale references. The pointer points into the list, so adding or
// removing objects can leave it dangling.
ReportObject *ReportDesigner::object(const ObjectRef &ref)
{
    if (ref.band < 0 || ref.band >= m_layout.bands.size())
        return nullptr;
    QList<ReportObject> &objects = m_layout.bands[ref.band].objects;
    return ref.index >= 0 && ref.index < objects.size() ? &objects[ref.index] : nullptr;
}

const ReportObject *ReportDesigner::object(const ObjectRef &ref) const
{
    // Reuses the range checks of the non-const overload.
    return const_cast<ReportDesigner *>(this)->object(ref);
}

const ReportObject *ReportDesigner::currentObject() const
{
    // The last reference is the current object: the one the panel shows and editCurrent changes.
    return m_selection.isEmpty() ? nullptr : object(m_selection.last());
}

// References that no longer resolve are skipped.
QList<ReportObject *> ReportDesigner::selectedObjects()
{
    QList<ReportObject *> objects;
    for (const ObjectRef &ref : std::as_const(m_selection))
        if (ReportObject *o = object(ref))
            objects << o;
    return objects;
}

// Matches names ignoring case and takes the first object in band order; an empty name never
// matches. A match is also scrolled into view on the canvas.
bool ReportDesigner::selectObject(const QString &name, bool addToSelection)
{
    for (int b = 0; b < m_layout.bands.size(); ++b)
        for (int i = 0; i < m_layout.bands[b].objects.size(); ++i)
            if (!name.isEmpty() &&
                m_layout.bands[b].objects[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                select({b, i}, addToSelection);
                m_canvas->reveal();
                return true;
            }
    return false;
}

// Dangling references are ignored. Removing the reference before appending moves a reselected
// object to the end, so it becomes current without being listed twice.
void ReportDesigner::select(const ObjectRef &ref, bool addToSelection)
{
    if (!object(ref))
        return;
    if (!addToSelection)
        m_selection.clear();
    m_selection.removeAll(ref);
    m_selection << ref;
    m_currentBand = ref.band;
    selectionChanged();
}

// Keeps the given order but drops duplicates and dangling references. The band of the last kept
// reference becomes current; an empty result leaves the current band unchanged.
void ReportDesigner::selectMany(const QList<ObjectRef> &refs)
{
    m_selection.clear();
    for (const ObjectRef &ref : refs)
        if (object(ref) && !m_selection.contains(ref))
            m_selection << ref;
    if (!m_selection.isEmpty())
        m_currentBand = m_selection.last().band;
    selectionChanged();
}

void ReportDesigner::clearSelection()
{
    m_selection.clear();
    selectionChanged();
}

// -1 is accepted and means no current band; an out-of-range or unchanged value does nothing.
void ReportDesigner::setCurrentBand(int band)
{
    if (band < -1 || band >= m_layout.bands.size() || band == m_currentBand)
        return;
    m_currentBand = band;
    refreshPanel();
    updateActions();
    updateStatus();
    m_canvas->viewport()->update();
}

// Clearing the merge key makes the next panel edit start a new undo step, so typing in one object
// never merges with typing in another. The combo is set with its signals blocked, because
// activated would otherwise reselect.
void ReportDesigner::selectionChanged()
{
    m_lastMergeKey.clear();
    m_canvas->viewport()->update();
    refreshPanel();
    {
        const QSignalBlocker block(m_objectList);
        int current = -1;
        if (!m_selection.isEmpty()) {
            const ObjectRef &ref = m_selection.last();
            current = m_objectList->findData(QPoint(ref.band, ref.index));
        }
        m_objectList->setCurrentIndex(current);
    }
    updateActions();
    updateStatus();
}

// Pushes a snapshot unless mergeKey equals the previous key; an empty key always pushes. For
// example, three keystrokes with key text:0:2 store one snapshot, the state before the first
// keystroke.
void ReportDesigner::remember(const QString &mergeKey)
{
    if (mergeKey.isEmpty() || mergeKey != m_lastMergeKey)
        pushUndo(m_layout);
    m_lastMergeKey = mergeKey;
}

// Once the stack is longer than kUndoDepth, the oldest snapshot is dropped.
void ReportDesigner::pushUndo(const ReportLayout &before)
{
    m_undo << before;
    if (m_undo.size() > kUndoDepth)
        m_undo.removeFirst();
    m_lastMergeKey.clear();
}

// Restores the newest snapshot. Structure is passed because the restored layout may differ from
// the current one in bands and objects as well as values.
void ReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return;
    m_layout = m_undo.takeLast();
    m_lastMergeKey.clear();
    changed(Change::Structure);
}

// Central refresh after any layout change. It repairs the selection and the current band, tells
// the canvas, rebuilds the object list when the structure changed or a reference vanished, and
// then updates the panel, actions and status.
void ReportDesigner::changed(Change change)
{
    // References that no longer point at an object are dropped.
    QList<ObjectRef> valid;
    for (const ObjectRef &ref : std::as_const(m_selection))
        if (object(ref))
            valid << ref;
    const bool selectionLost = valid.size() != m_selection.size();
    m_selection = valid;
    // With band 3 current and only two bands left, band 1 becomes current; with no bands left it
    // becomes -1, and -1 on a non-empty layout becomes 0.
    if (m_currentBand >= m_layout.bands.size())
        m_currentBand = int(m_layout.bands.size()) - 1;
    if (m_currentBand < 0 && !m_layout.bands.isEmpty())
        m_currentBand = 0;

    m_canvas->layoutChanged();
    if (change == Change::Structure || selectionLost)
        refreshObjectList();
    // Skipped while a panel input is the source of the change, so the value the user is editing is
    // not written back into that input in the middle of the edit.
    if (!m_panelEditing)
        refreshPanel();
    updateActions();
    updateStatus();
}

// Each entry's data is QPoint(band, index). Those indices shift whenever objects or bands are
// added, removed or moved, so the list is rebuilt from scratch instead of patched.
void ReportDesigner::refreshObjectList()
{
    const QSignalBlocker block(m_objectList);
    m_objectList->clear();
    for (int b = 0; b < m_layout.bands.size(); ++b) {
        const ReportBand &band = m_layout.bands[b];
        for (int i = 0; i < band.objects.size(); ++i) {
            const ReportObject &o = band.objects[i];
            const QString name = o.name.isEmpty() ? QStringLiteral("（未命名）") : o.name;
            m_objectList->addItem(
                QStringLiteral("%1  %2 · %3").arg(name, kindCaption(o.kind), bandCaption(band)),
                QPoint(b, i));
        }
    }
    int current = -1;
    if (!m_selection.isEmpty())
        current = m_objectList->findData(QPoint(m_selection.last().band, m_selection.last().index));
    m_objectList->setCurrentIndex(current);
}

void ReportDesigner::refreshPanel()
{
    // Every input whose signals must stay quiet while values are loaded; otherwise setting them
    // would fire edits and push undo snapshots. The blockers release when the function returns.
    const QList<QWidget *> inputs = {m_name,        m_text,       m_x,           m_y,          m_width,
                                     m_height,      m_fontFamily, m_fontSize,    m_bold,       m_italic,
                                     m_underline,   m_hAlign,     m_vAlign,      m_wordWrap,   m_format,
                                     m_charSpacing, m_symbology,  m_showText,    m_keepAspect, m_frameLeft,
                                     m_frameTop,    m_frameRight, m_frameBottom, m_lineWidth,  m_visible,
                                     m_bandHeight,  m_dataset,    m_padTo,       m_canGrow};
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget *w : inputs)
        blockers.push_back(std::make_unique<QSignalBlocker>(w));

    const ReportObject *o = currentObject();
    // With several objects selected, the panel still shows only the last one, and the group title
    // gives the count.
    m_objectGroup->setTitle(m_selection.size() > 1
                                ? QStringLiteral("对象（选中 %1 个，显示最后选中的）").arg(m_selection.size())
                                : QStringLiteral("对象"));
    const bool text = o && o->kind == ReportObjectKind::Text;
    const bool barcode = o && o->kind == ReportObjectKind::Barcode;
    const bool picture = o && o->kind == ReportObjectKind::Picture;
    const bool line = o && o->kind == ReportObjectKind::Line;
    // Rows are shown by kind: content for text and barcodes, font rows for text, symbology and
    // barcode text for barcodes, picture rows for pictures, and frame sides for everything except
    // lines and rectangles.
    showRow(m_name, o);
    showRow(m_text, text || barcode);
    for (QWidget *w : {static_cast<QWidget *>(m_x), static_cast<QWidget *>(m_y),
                       static_cast<QWidget *>(m_width), static_cast<QWidget *>(m_height)})
        showRow(w, o);
    for (QWidget *w : {static_cast<QWidget *>(m_fontFamily), static_cast<QWidget *>(m_fontSize), m_fontStyles,
                       static_cast<QWidget *>(m_hAlign), static_cast<QWidget *>(m_vAlign),
                       static_cast<QWidget *>(m_wordWrap), static_cast<QWidget *>(m_format),
                       static_cast<QWidget *>(m_charSpacing)})
        showRow(w, text);
    showRow(m_symbology, barcode);
    showRow(m_showText, barcode);
    showRow(m_pictureButtons, picture);
    showRow(m_keepAspect, picture);
    showRow(m_frameSides, o && !line && o->kind != ReportObjectKind::Rectangle);
    showRow(m_lineWidth, o);
    showRow(m_visible, o);

    // With nothing selected, the hidden inputs keep their previous values; only the kind label
    // changes.
    if (!o) {
        m_kindLabel->setText(QStringLiteral("（未选中对象：单击页面上的对象，或从上面的列表中选择）"));
        m_kindLabel->setWordWrap(true);
    } else {
        m_kindLabel->setText(kindCaption(o->kind));
        m_name->setText(o->name);
        // Compared first because setPlainText resets the editor's cursor and undo history, which
        // would disturb typing when the text is already the same.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        // The caption reads as barcode data for barcodes and as content otherwise.
        if (QLabel *label = m_labels.value(m_text))
            label->setText(barcode ? QStringLiteral("条码数据(&E)：") : QStringLiteral("内容(&E)："));
        // A line's size may be negative: it runs from its start to its end.
        m_width->setMinimum(line ? -3000 : 0);
        m_height->setMinimum(line ? -3000 : 0);
        m_x->setValue(o->rect.x());
        m_y->setValue(o->rect.y());
        m_width->setValue(o->rect.width());
        m_height->setValue(o->rect.height());
        m_fontFamily->setCurrentFont(
            QFont(o->font.family.isEmpty() ? ReportLayout::defaultFontFamily() : o->font.family));
        m_fontSize->setValue(o->font.sizePt);
        m_bold->setChecked(o->font.bold);
        m_italic->setChecked(o->font.italic);
        m_underline->setChecked(o->font.underline);
        // findData returns -1 for a combination not in the list, and that leaves the combo showing
        // no entry.
        m_hAlign->setCurrentIndex(m_hAlign->findData(int(o->alignment & Qt::AlignHorizontal_Mask)));
        m_vAlign->setCurrentIndex(m_vAlign->findData(int(o->alignment & Qt::AlignVertical_Mask)));
        m_wordWrap->setChecked(o->wordWrap);
        m_format->setEditText(o->format);
        m_charSpacing->setValue(o->charSpacing);
        m_symbology->setCurrentIndex(m_symbology->findData(int(o->symbology)));
        m_showText->setChecked(o->showText);
        m_keepAspect->setChecked(o->keepAspect);
        m_frameLeft->setChecked(o->frames & FrameLeft);
        m_frameTop->setChecked(o->frames & FrameTop);
        m_frameRight->setChecked(o->frames & FrameRight);
        m_frameBottom->setChecked(o->frames & FrameBottom);
        m_lineWidth->setValue(o->lineWidth);
        m_visible->setChecked(o->visible);
    }

    // With no current band the band group is disabled rather than hidden.
    const bool hasBand = m_currentBand >= 0 && m_currentBand < m_layout.bands.size();
    m_bandGroup->setEnabled(hasBand);
    if (hasBand) {
        const ReportBand &band = m_layout.bands[m_currentBand];
        m_bandKind->setText(bandKindCaption(band.kind));
        m_bandHeight->setValue(band.height);
        m_dataset->setText(band.dataset);
        m_padTo->setValue(band.padTo);
        m_canGrow->setChecked(band.canGrow);
        showRow(m_dataset, band.kind == BandKind::Data);
        showRow(m_padTo, band.kind == BandKind::Data);
    } else {
        m_bandKind->setText(QStringLiteral("（没有带区）"));
    }
}

void ReportDesigner::updateActions()
{
    m_undoAction->setEnabled(canUndo());
    m_deleteAction->setEnabled(!m_selection.isEmpty());
    m_deleteBandAction->setEnabled(m_currentBand >= 0 && m_currentBand < m_layout.bands.size());
}

void ReportDesigner::updateStatus()
{
    const ReportObject *o = currentObject();
    // Formats millimetres with one decimal, so 12.345 shows as 12.3.
    auto n = [](double v) { return QString::number(v, 'f', 1); };
    if (o) {
        // An unnamed object is labelled by its kind.
        const QString name = o->name.isEmpty() ? kindCaption(o->kind) : o->name;
        m_status->setText(
            QStringLiteral(
                "%1：X %2  Y %3  宽 %4  高 %5 mm　（方向键移动 0.5 mm，Ctrl 0.1 mm，Shift 改大小）")
                .arg(name, n(o->rect.x()), n(o->rect.y()), n(o->rect.width()), n(o->rect.height())));
    } else if (m_currentBand >= 0 && m_currentBand < m_layout.bands.size()) {
        const ReportBand &band = m_layout.bands[m_currentBand];
        m_status->setText(QStringLiteral("%1：高 %2 mm").arg(bandCaption(band), n(band.height)));
    } else {
        m_status->setText(QStringLiteral("报表没有带区：用“添加带区”或插入一个对象开始"));
    }
}

// Converts a scene point into millimetres inside the band under it, x measured from the left
// margin and y from that band's top. A point outside every band clears the readout.
void ReportDesigner::showCursorPosition(const QPointF &scenePos)
{
    const double x = scenePos.x() - m_layout.page.margins.left();
    for (int b = 0; b < m_layout.bands.size(); ++b) {
        const double top = ReportDesignerCanvas::bandTop(m_layout, b);
        if (scenePos.y() >= top && scenePos.y() < top + m_layout.bands[b].height) {
            m_cursor->setText(QStringLiteral("%1  X %2  Y %3 mm")
                                  .arg(bandCaption(m_layout.bands[b]))
                                  .arg(x, 0, 'f', 1)
                                  .arg(scenePos.y() - top, 0, 'f', 1));
            return;
        }
    }
    m_cursor->clear();
}

// Applies edit to a copy of the last selected object and writes it back only if it differs, so an
// edit that changes nothing leaves no undo step. A non-empty key is extended with band and index,
// such as text:0:3, so merging stays per object.
void ReportDesigner::editCurrent(const QString &key, const std::function<void(ReportObject &)> &edit,
                                 Change change)
{
    if (m_selection.isEmpty())
        return;
    const ObjectRef ref = m_selection.last();
    const ReportObject *o = std::as_const(*this).object(ref);
    if (!o)
        return;
    ReportObject edited = *o;
    edit(edited);
    if (edited == *o)
        return;
    // The undo copy shares the layout's storage until written: write through a fresh reference.
    remember(key.isEmpty() ? QString() : QStringLiteral("%1:%2:%3").arg(key).arg(ref.band).arg(ref.index));
    *object(ref) = edited;
    // Marks the panel as the source of the change, so changed() skips refreshPanel.
    m_panelEditing = true;
    changed(change);
    m_panelEditing = false;
}

// Applies edit to each selected object whose kind is in kinds, or to all of them when kinds is
// empty. All edits are computed before the first write, and a single undo step is recorded only if
// at least one object actually changes.
void ReportDesigner::editSelected(const QString &key, const QList<ReportObjectKind> &kinds,
                                  const std::function<void(ReportObject &)> &edit)
{
    QList<std::pair<ObjectRef, ReportObject>> edits;
    for (const ObjectRef &ref : std::as_const(m_selection)) {
        const ReportObject *o = std::as_const(*this).object(ref);
        if (!o || (!kinds.isEmpty() && !kinds.contains(o->kind)))
            continue;
        ReportObject edited = *o;
        edit(edited);
        if (!(edited == *o))
            edits << std::pair{ref, edited};
    }
    if (edits.isEmpty())
        return;
    remember(key);
    for (const auto &[ref, edited] : std::as_const(edits))
        *object(ref) = edited;
    m_panelEditing = true;
    // Content is passed because names and band membership are unchanged, so the object list can
    // stay.
    changed(Change::Content);
    m_panelEditing = false;
}

// Same pattern for the current band: copy, edit, compare, and only then remember and write.
void ReportDesigner::editBand(const QString &key, const std::function<void(ReportBand &)> &edit,
                              Change change)
{
    if (m_currentBand < 0 || m_currentBand >= m_layout.bands.size())
        return;
    ReportBand edited = m_layout.bands[m_currentBand];
    edit(edited);
    if (edited == m_layout.bands[m_currentBand])
        return;
    remember(key);
    m_layout.bands[m_currentBand] = edited;
    m_panelEditing = true;
    changed(change);
    m_panelEditing = false;
}

// Runs when the name edit finishes; the trimmed text is compared, so adding spaces alone changes
// nothing.
void ReportDesigner::nameEdited()
{
    const ReportObject *o = currentObject();
    if (!o)
        return;
    const QString name = m_name->text().trimmed();
    if (name == o->name)
        return;
    // The windows fill objects by name: two of one name would leave the second unfilled.
    const ReportObject *same = m_layout.findObject(name);
    // Finding the object itself is no clash. On a clash, the edit box is reset to the stored name
    // and the layout is left alone.
    if (same && same != o) {
        m_ui.message(this, QStringLiteral("已经有名为“%1”的对象，请换一个名称").arg(name),
                     QStringLiteral("信息"), MessageIcon::Warning);
        m_name->setText(o->name);
        return;
    }
    // Structure is passed because the object list shows names.
    editCurrent(
        {}, [&](ReportObject &x) { x.name = name; }, Change::Structure);
}

void ReportDesigner::loadPicture()
{
    const QString path = m_ui.openFileName(this, QStringLiteral("载入图片"), UiServices::imageFilter());
    if (path.isEmpty())
        return;
    QFile file(path);
    // A file that cannot be opened yields empty bytes, which also fail the image check below, so
    // both cases end in the same warning.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (QImage::fromData(bytes).isNull()) {
        m_ui.message(this, QStringLiteral("无法读取图片 %1").arg(path), QStringLiteral("信息"),
                     MessageIcon::Warning);
        return;
    }
    // The file's bytes are stored unchanged, not re-encoded, and only on the last selected object.
    editCurrent({}, [&](ReportObject &o) { o.picture = bytes; });
}

// Tries the prefix with 1, 2, 3 and so on until findObject finds no object of that name, so a
// freed number is reused: with text1 and text3 present, the result is text2.
QString ReportDesigner::uniqueName(ReportObjectKind kind) const
{
    for (int n = 1;; ++n) {
        const QString name = kindPrefix(kind) + QString::number(n);
        if (!m_layout.findObject(name))
            return name;
    }
}

// Every selected object moves by the same millimetre offset, and each call is its own undo step
// because remember() gets no merge key.
void ReportDesigner::moveSelection(double dxMm, double dyMm)
{
    if (m_selection.isEmpty())
        return;
    remember();
    for (ReportObject *o : selectedObjects())
        o->rect = ReportDesignerCanvas::tidy(o->rect.translated(dxMm, dyMm));
    changed(Change::Geometry);
    m_canvas->reveal();
}

void ReportDesigner::resizeSelection(double dwMm, double dhMm)
{
    if (m_selection.isEmpty())
        return;
    remember();
    for (ReportObject *o : selectedObjects()) {
        QRectF r = o->rect;
        // Lines keep signed sizes, since their width and height run from start point to end point;
        // other kinds are floored at ReportDesignerCanvas::kMinSize.
        if (o->kind == ReportObjectKind::Line) {
            r.setWidth(r.width() + dwMm);
            r.setHeight(r.height() + dhMm);
        } else {
            r.setWidth(std::max(ReportDesignerCanvas::kMinSize, r.width() + dwMm));
            r.setHeight(std::max(ReportDesignerCanvas::kMinSize, r.height() + dhMm));
        }
        o->rect = ReportDesignerCanvas::tidy(r);
    }
    changed(Change::Geometry);
    m_canvas->reveal();
}

void ReportDesigner::addObject(ReportObjectKind kind)
{
    // Recorded before bandForNew, so undoing also removes a title band that was created for an
    // empty layout.
    remember();
    const int b = bandForNew();
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(kind);
    QSizeF size;
    // Default sizes in mm; a line starts horizontal, with zero height.
    switch (kind) {
    case ReportObjectKind::Text:
        size = {40, 6};
        break;
    case ReportObjectKind::Picture:
        size = {20, 20};
        break;
    case ReportObjectKind::Barcode:
        size = {40, 12};
        break;
    case ReportObjectKind::Line:
        size = {40, 0};
        break;
    case ReportObjectKind::Rectangle:
        size = {30, 15};
        break;
    }
    o.rect = QRectF(placeFor(b, size), size);
    addAndSelect(b, o);
}

// Always returns a valid band index, creating a band when needed; the current band is clamped into
// range, so -1 with bands present gives 0.
int ReportDesigner::bandForNew()
{
    // An empty layout gets a title band for its first object.
    if (m_layout.bands.isEmpty()) {
        ReportBand band;
        band.kind = BandKind::ReportTitle;
        band.height = 30;
        m_layout.bands << band;
        m_currentBand = 0;
    }
    return std::clamp(m_currentBand, 0, int(m_layout.bands.size()) - 1);
}

// The object is appended, so its index is the band's last. changed() rebuilds the list including
// it, and selectionChanged() then marks it there and starts a fresh undo merge.
void ReportDesigner::addAndSelect(int band, const ReportObject &object)
{
    m_layout.bands[band].objects << object;
    m_selection = {ObjectRef{band, int(m_layout.bands[band].objects.size()) - 1}};
    m_currentBand = band;
    changed(Change::Structure);
    selectionChanged();
    m_canvas->reveal();
}

// Returns a top-left point in mm, relative to the band's origin.
QPointF ReportDesigner::placeFor(int band, const QSizeF &size)
{
    // Where the user clicked on this band's paper.
    if (m_placeAt && m_placeAt->first == band) {
        const QPointF at = m_placeAt->second;
        // A click position is used once and then forgotten.
        m_placeAt.reset();
        return at;
    }
    // Else the first spot, row by row, that covers no object (not the logo in the corner).
    const ReportBand &b = m_layout.bands[band];
    // Usable width between the left and right margins.
    const double width = m_layout.page.pageSize().width() - m_layout.page.margins.left() - m_layout.page.margins.right();
    // A zero-height line is treated as at least 1 mm each way, so it still claims room.
    const QSizeF box(std::max(size.width(), 1.0), std::max(size.height(), 1.0));
    // Scans a 2 mm grid. For a 40×6 text in a band whose only object spans x 0–30, x=30 is blocked
    // because others are widened by 0.5 mm, so the text lands at (32, 0). A box taller than the
    // band is tried only at y 0.
    for (double y = 0; y + box.height() <= std::max(b.height, box.height()) + 0.01; y += 2) {
        for (double x = 0; x + box.width() <= width + 0.01; x += 2) {
            const QRectF spot(QPointF(x, y), box);
            bool free = true;
            for (const ReportObject &other : b.objects)
                free = free && !spot.intersects(other.rect.normalized().adjusted(-0.5, -0.5, 0.5, 0.5));
            if (free)
                return spot.topLeft();
        }
    }
    // A full band: the new object does not hide under the previous new one.
    QPointF at(0, 0);
    // Steps diagonally by 2 mm past any object whose top-left sits exactly on the candidate point.
    auto taken = [&](const QPointF &p) {
        for (const ReportObject &other : b.objects)
            if (std::abs(other.rect.x() - p.x()) < 0.01 && std::abs(other.rect.y() - p.y()) < 0.01)
                return true;
        return false;
    };
    while (taken(at))
        at += QPointF(2, 2);
    return at;
}

// A negative band means no drop position, and both band and spot are chosen here; otherwise mm is
// the drop point in that band, clamped to non-negative values.
void ReportDesigner::insertField(const QString &expression, int band, const QPointF &mm)
{
    // Recorded before bandForNew, so an automatically created band is undone too.
    remember();
    const int current = bandForNew();
    int b = band;
    if (b < 0) {
        b = current;
        // A field goes to the data band that prints its rows, unless the user clicked elsewhere.
        static const QRegularExpression field(QStringLiteral("^\\[([^.\\[\\]]+)\\."));
        // Captures the dataset name before the first dot, such as Orders from [Orders."Qty"]. If
        // several data bands use it, the last one wins; a pending click position keeps the current
        // band.
        const QRegularExpressionMatch m = field.match(expression);
        if (m.hasMatch() && !m_placeAt) {
            for (int i = 0; i < m_layout.bands.size(); ++i)
                if (m_layout.bands[i].kind == BandKind::Data &&
                    m_layout.bands[i].dataset.compare(m.captured(1), Qt::CaseInsensitive) == 0)
                    b = i;
        }
    }
    ReportObject o;
    o.kind = ReportObjectKind::Text;
    o.name = uniqueName(ReportObjectKind::Text);
    o.text = expression;
    // Width follows the displayed caption: 4 mm per character plus 4, kept between 15 and 60 mm.
    // 【Qty】 has 5 characters, so it gets 24 mm.
    const QSizeF size(std::clamp(4.0 * displayText(expression).size() + 4, 15.0, 60.0), 6);
    o.rect = QRectF(band >= 0 ? QPointF(std::max(0.0, mm.x()), std::max(0.0, mm.y())) : placeFor(b, size), size);
    addAndSelect(b, o);
}

// Turns bracketed expressions into readable captions for display; a bracket it does not recognise
// is kept exactly as written.
QString ReportDesigner::displayText(const QString &text)
{
    static const QRegularExpression expression(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    // fieldOf takes the field from dataset.field, with or without quotes, so Orders."Qty" gives
    // Qty; sumOf takes the field from SUM(<dataset.field>), with an optional Page argument.
    static const QRegularExpression fieldOf(QStringLiteral("^\\s*\\w+\\.\"?([^\"]+?)\"?\\s*$"));
    static const QRegularExpression sumOf(
        QStringLiteral("^\\s*SUM\\(<\\w+\\.\"?([^\">]+?)\"?>\\s*(,\\s*Page\\s*)?\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown;
    qsizetype from = 0;
    // Text between matches is copied unchanged: Total [SUM(<Orders."Qty">)] shows as Total
    // 【Qty合计】, and with a Page argument as 【Qty本页合计】.
    for (const QRegularExpressionMatch &m : expression.globalMatch(text)) {
        shown += text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString inner = m.captured(1);
        QString name;
        // Own values are compared without their brackets and ignoring case, so [page#] shows the
        // 页码 caption.
        for (const OwnValue &value : kOwnValues)
            if (inner.compare(QString::fromUtf8(value.expression).mid(1).chopped(1), Qt::CaseInsensitive) == 0)
                name = QString::fromUtf8(value.caption);
        if (name.isEmpty()) {
            if (const QRegularExpressionMatch sum = sumOf.match(inner); sum.hasMatch())
                name = sum.captured(1) + (sum.captured(2).isEmpty() ? QStringLiteral("合计") : QStringLiteral("本页合计"));
            else if (const QRegularExpressionMatch field = fieldOf.match(inner); field.hasMatch())
                name = field.captured(1);
        }
        shown += name.isEmpty() ? m.captured(0) : QStringLiteral("【%1】").arg(name);
    }
    return shown + text.mid(from);
}

void ReportDesigner::deleteSelection()
{
    if (m_selection.isEmpty())
        return;
    remember();
    QList<ObjectRef> refs = m_selection;
    // Removes from the last band and the highest index first, so earlier removals do not shift
    // later references: within one band, index 3 goes before index 1.
    std::sort(refs.begin(), refs.end(), [](const ObjectRef &a, const ObjectRef &b) {
        return a.band != b.band ? a.band > b.band : a.index > b.index;
    });
    for (const ObjectRef &ref : std::as_const(refs))
        m_layout.bands[ref.band].objects.removeAt(ref.index);
    m_selection.clear();
    changed(Change::Structure);
    selectionChanged();
}

// An equal height leaves no undo step; a negative height becomes 0 before tidying.
void ReportDesigner::setBandHeight(int band, double heightMm)
{
    if (band < 0 || band >= m_layout.bands.size() || m_layout.bands[band].height == heightMm)
        return;
    remember();
    m_layout.bands[band].height = ReportDesignerCanvas::tidy(std::max(0.0, heightMm));
    changed(Change::Geometry);
}

// Places the new band according to its rank, makes it current, and shifts selection references
// that lie behind it.
void ReportDesigner::addBand(BandKind kind)
{
    remember();
    const int rank = bandRank(kind);
    const QList<ReportBand> &bands = m_layout.bands;
    const bool inData =
        m_currentBand >= 0 && m_currentBand < bands.size() && bandRank(bands[m_currentBand].kind) == 2;
    int at = 0;
    if (rank == 2 && inData) {
        // A header goes before the data band it belongs to; data and footers after the current band.
        at = kind == BandKind::DataHeader && bands[m_currentBand].kind == BandKind::Data ? m_currentBand
                                                                                         : m_currentBand + 1;
    } else {
        // Otherwise the band goes after the last band whose rank is not higher. With Title,
        // PageHeader, Data and PageFooter, a Summary (rank 3) lands at position 3, before the
        // footer; a DataHeader added while the page header is current also lands after the data
        // band.
        for (int i = 0; i < bands.size(); ++i)
            if (bandRank(bands[i].kind) <= rank)
                at = i + 1;
    }
    ReportBand band;
    band.kind = kind;
    band.height = defaultBandHeight(kind);
    m_layout.bands.insert(at, band);
    // Selected objects behind the new band moved down one place.
    for (ObjectRef &ref : m_selection)
        if (ref.band >= at)
            ++ref.band;
    m_currentBand = at;
    changed(Change::Structure);
}

// A band that holds objects is deleted only after confirmation, while an empty band goes at once.
// The band that follows, or the new last band, becomes current, and -1 if none remain.
void ReportDesigner::deleteBand(int band)
{
    if (band < 0 || band >= m_layout.bands.size())
        return;
    const ReportBand &b = m_layout.bands[band];
    if (!b.objects.isEmpty() &&
        !m_ui.ask(
            this,
            QStringLiteral("要删除带区“%1”和其中的 %2 个对象吗?").arg(bandCaption(b)).arg(b.objects.size()),
            QStringLiteral("提示信息")))
        return;
    remember();
    m_layout.bands.removeAt(band);
    m_selection.clear();
    m_currentBand = std::min(band, int(m_layout.bands.size()) - 1);
    changed(Change::Structure);
    selectionChanged();
}

// Moves each listed object whose top now lies in another band's span into that band, keeping its
// position on the page. It records no undo step and does not call changed().
void ReportDesigner::rehomeObjects(const QList<ObjectRef> &refs)
{
    const ReportLayout &l = m_layout;
    // Finds the band whose span, from its own top to the next band's top, contains y, allowing a
    // small tolerance; returns -1 outside all bands.
    auto bandOf = [&](double y) {
        for (int b = 0; b < l.bands.size(); ++b)
            if (y >= ReportDesignerCanvas::bandTop(l, b) - 0.001 &&
                y < ReportDesignerCanvas::bandTop(l, b + 1) - 0.001)
                return b;
        return -1;
    };
    QHash<int, QHash<int, int>> target; // band -> index -> new band
    for (const ObjectRef &ref : refs) {
        const ReportObject &o = l.bands[ref.band].objects[ref.index];
        // The absolute top is the band's top plus the object's normalised top. With band tops at
        // 10 and 40, an object of band 0 at y 35 sits at 45, so it moves to band 1 with y 35 + 10
        // − 40 = 5.
        const int to = bandOf(ReportDesignerCanvas::bandTop(l, ref.band) + o.rect.normalized().top());
        if (to >= 0 && to != ref.band)
            target[ref.band][ref.index] = to;
    }
    if (target.isEmpty())
        return;
    QList<ReportBand> bands = l.bands;
    for (ReportBand &band : bands)
        band.objects.clear();
    QHash<int, QHash<int, ObjectRef>> moved;
    // Objects that stay first, then the moved ones on top of their new band.
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < l.bands.size(); ++b) {
            for (int i = 0; i < l.bands[b].objects.size(); ++i) {
                // Objects not listed in target map to their own band.
                const int to = target.value(b).value(i, b);
                if ((to != b) != (pass == 1))
                    continue;
                ReportObject o = l.bands[b].objects[i];
                o.rect = ReportDesignerCanvas::tidy(o.rect.translated(
                    0, ReportDesignerCanvas::bandTop(l, b) - ReportDesignerCanvas::bandTop(l, to)));
                bands[to].objects << o;
                // Records each object's new reference so the selection can be translated
                // afterwards.
                moved[b][i] = ObjectRef{to, int(bands[to].objects.size()) - 1};
            }
        }
    }
    m_layout.bands = bands;
    for (ObjectRef &ref : m_selection)
        ref = moved.value(ref.band).value(ref.index, ref);
    if (!m_selection.isEmpty())
        m_currentBand = m_selection.last().band;
}

// Replaces the working layout with one read from a file. Any failure is reported and changes
// nothing, and the replaced layout stays reachable through undo.
bool ReportDesigner::openLayout()
{
    const QString path = m_ui.openFileName(this, QStringLiteral("打开报表格式"), kLayoutFilter);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui.message(this, QStringLiteral("无法打开报表格式文件 %1：%2").arg(path, file.errorString()),
                     QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    ReportLayout read;
    QString error;
    if (!read.readXml(file.readAll(), &error)) {
        m_ui.message(this, error, QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    remember();
    m_layout = read;
    m_selection.clear();
    m_currentBand = m_layout.bands.isEmpty() ? -1 : 0;
    changed(Change::Structure);
    selectionChanged();
    // Refits only in fit-width mode, since the opened layout's page width may differ.
    if (m_fitWidth)
        fitWidth();
    return true;
}

bool ReportDesigner::saveLayout()
{
    // Suggests the layout's name, or a default name, followed by .fr3.
    const QString suggested =
        (m_layout.name.isEmpty() ? QStringLiteral("报表") : m_layout.name) + QStringLiteral(".fr3");
    QString path = m_ui.saveFileName(this, QStringLiteral("保存报表格式"), suggested, kLayoutFilter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".fr3");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_layout.toXml()) < 0 || !file.commit()) {
        m_ui.message(this, QStringLiteral("无法保存报表格式文件 %1：%2").arg(path, file.errorString()),
                     QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    return true;
}

// Cancelling, or accepting an unchanged setup, records nothing.
void ReportDesigner::pageSetup()
{
    PageSetupDialog dialog(m_layout.page, this);
    if (dialog.exec() != QDialog::Accepted || dialog.setup() == m_layout.page)
        return;
    remember();
    m_layout.page = dialog.setup();
    changed(Change::Geometry);
    if (m_fitWidth)
        fitWidth();
}

// Previews a copy of the report that carries the working layout, so the report's stored layout
// stays unchanged.
void ReportDesigner::previewReport()
{
    Report shown = m_report;
    shown.layout() = m_layout;
    shown.preview(this, m_ui);
}

// Any explicit zoom ends fit-width mode.
void ReportDesigner::setZoom(double factor)
{
    m_fitWidth = false;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    m_canvas->applyZoom(m_zoom, false);
    m_canvas->reveal();
    m_zoomBox->showZoom(m_zoom);
}

// The fit-width zoom is capped at 2.0, tighter than the manual limit of 8.0, and page setup or
// opening a file reapplies it while this mode is on.
void ReportDesigner::fitWidth()
{
    m_zoom = std::clamp(m_canvas->widthZoom(), kMinZoom, 2.0);
    m_fitWidth = true;
    m_canvas->applyZoom(m_zoom, true);
    m_zoomBox->showFit(ZoomBox::Fit::PageWidth);
}

// Maps a millimetre point inside a band to viewport pixels, adding the left margin and the band's
// top to reach scene coordinates.
QPoint ReportDesigner::viewportPoint(int band, const QPointF &mm) const
{
    return m_canvas->mapFromScene(QPointF(m_layout.page.margins.left() + mm.x(),
                                          ReportDesignerCanvas::bandTop(m_layout, band) + mm.y()));
}

QGraphicsView *ReportDesigner::canvas() const
{
    return m_canvas;
}

// Writes back only when the working copy differs from the report's layout.
void ReportDesigner::accept()
{
    if (isModified())
        m_report.layout() = m_layout;
    QDialog::accept();
}

// Asks only when there are edits to lose; declining keeps the dialog open.
void ReportDesigner::reject()
{
    if (isModified() &&
        !m_ui.ask(this, QStringLiteral("报表格式已经修改，确定放弃这些修改吗?"), QStringLiteral("提示信息")))
        return;
    QDialog::reject();
}

// The lambda keeps a reference to ui, so ui must outlive every later design call. The function
// reports whether the report's layout differs once the dialog closes.
void installReportDesigner(UiServices &ui)
{
    Report::setDesignFunction([&ui](Report &report, QWidget *parent) {
        const ReportLayout before = report.layout();
        ReportDesigner designer(report, ui, parent);
        designer.exec();
        return report.layout() != before;
    });
}

// Lets the user design a report whose layout came from path, then writes the result back to path
// with the values filled in for one print undone. Returns false when design() returns false or
// when the file cannot be written.
bool designLayoutFile(Report &report, const QString &path, QWidget *parent, UiServices &ui)
{
    ReportLayout asLoaded;
    QFile file(path);
    // A file that cannot be read leaves asLoaded empty, so no object is matched and the designed
    // layout is written unchanged.
    if (file.open(QIODevice::ReadOnly))
        asLoaded.readXml(file.readAll());
    file.close();
    // The layout as the user first saw it, with the filled values; an independent copy, so the
    // dialog's later writes to the report's layout do not reach it through shared storage.
    const ReportLayout filled = independentCopy(report.layout());
    if (!report.design(parent))
        return false;
    ReportLayout saved = report.layout();
    // What the window filled in is the data of one print, not part of the layout.
    for (ReportBand &band : saved.bands) {
        for (ReportObject &o : band.objects) {
            // Objects are paired by name across the three layouts; an object that is new or
            // renamed keeps what the user gave it.
            const ReportObject *original = asLoaded.findObject(o.name);
            const ReportObject *shown = filled.findObject(o.name);
            if (!original || !shown)
                continue;
            // A value the user left as shown reverts to the file's value; a value the user changed
            // is kept.
            if (o.text == shown->text)
                o.text = original->text;
            // Filled text prints as it is; what the user writes there is read as the file says.
            o.expressions = original->expressions;
            if (o.picture == shown->picture)
                o.picture = original->picture;
            if (o.visible == shown->visible)
                o.visible = original->visible;
        }
    }
    Report written;
    written.layout() = saved;
    if (!written.saveToFile(path)) {
        ui.message(parent, written.errorString(), QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    return true;
}
