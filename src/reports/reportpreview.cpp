/*
 * Dialog that shows a Report's prepared pages as images, with tools to print, change page setup,
 * save as PDF, zoom, turn pages and search text. rebuild prepares the report into m_prepared;
 * every visible change ends in updatePage, which renders the current page at a resolution set by
 * zoom and device pixel ratio and marks items containing the found text. Zoom is either a fixed
 * factor or a fit to page width or whole page, which applyZoomMode recomputes from the viewport
 * size whenever the viewport resizes. Page setup writes into the report's layout and prepares
 * again; printing and PDF export use the same prepared pages.
 */
#include "reports/reportpreview.h"

#include "reports/pagesetupdialog.h"
#include "reports/report.h"
#include "reports/zoombox.h"
#include "ui/uiservices.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Limits applied to every zoom path: buttons, the zoom box, fit modes and Ctrl+wheel.
constexpr double kMmPerInch = 25.4;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;

// The two fit entries carry a factor of 0 and a Fit value; the rest are fixed factors.
QList<ZoomBox::Choice> zoomChoices()
{
    return {{QStringLiteral("页宽"), 0, ZoomBox::Fit::PageWidth}, {QStringLiteral("整页"), 0, ZoomBox::Fit::WholePage},
            {QStringLiteral("50%"), 0.5}, {QStringLiteral("75%"), 0.75}, {QStringLiteral("100%"), 1.0},
            {QStringLiteral("150%"), 1.5}, {QStringLiteral("200%"), 2.0}};
}

} // namespace

ReportPreview::ReportPreview(Report &report, UiServices &ui, QWidget *parent)
    : QDialog(parent), m_report(report), m_ui(ui)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.layout().name.isEmpty()
                       ? QStringLiteral("打印预览")
                       : QStringLiteral("打印预览 - %1").arg(report.layout().name));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Navigation and zoom show icons only, so the whole bar fits a small screen; their names
    // stay as tooltips and accessible names.
    auto addAction = [&](const QString &text, const char *name, const char *theme,
                         QStyle::StandardPixmap icon, QKeySequence key, bool withText, auto slot) {
        QAction *action =
            bar->addAction(QIcon::fromTheme(QString::fromLatin1(theme), style()->standardIcon(icon)), text);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
            button->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
            button->setAccessibleName(action->toolTip());
        }
        return action;
    };
    addAction(QStringLiteral("打印(&P)"), "printAction", "document-print", QStyle::SP_DialogOkButton,
              QKeySequence::Print, true, &ReportPreview::printReport);
    addAction(QStringLiteral("页面设置(&U)"), "pageSetupAction", "document-page-setup",
              QStyle::SP_FileDialogDetailedView, QKeySequence(), true, &ReportPreview::pageSetup);
    addAction(QStringLiteral("保存为 PDF(&S)"), "savePdfAction", "document-save-as",
              QStyle::SP_DialogSaveButton, QKeySequence::Save, true, &ReportPreview::savePdf);
    bar->addSeparator();

    addAction(QStringLiteral("缩小"), "zoomOutAction", "zoom-out", QStyle::SP_ArrowDown,
              QKeySequence::ZoomOut, false, [this] { setZoom(m_zoom / 1.25); });
    m_zoomBox = new ZoomBox(zoomChoices(), bar);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &ZoomBox::zoomChosen, this, &ReportPreview::setZoom);
    connect(m_zoomBox, &ZoomBox::fitChosen, this, [this](ZoomBox::Fit fit) {
        if (fit == ZoomBox::Fit::WholePage)
            fitPage();
        else
            fitWidth();
    });
    addAction(QStringLiteral("放大"), "zoomInAction", "zoom-in", QStyle::SP_ArrowUp, QKeySequence::ZoomIn,
              false, [this] { setZoom(m_zoom * 1.25); });
    bar->addSeparator();

    addAction(QStringLiteral("首页"), "firstPageAction", "go-first", QStyle::SP_MediaSkipBackward,
              QKeySequence(Qt::CTRL | Qt::Key_Home), false, [this] { showPage(0); });
    addAction(QStringLiteral("上一页"), "previousPageAction", "go-previous", QStyle::SP_MediaSeekBackward,
              QKeySequence(Qt::Key_PageUp), false, [this] { showPage(m_page - 1); });
    auto *pageLabel = new QLabel(QStringLiteral(" 第 "), bar);
    bar->addWidget(pageLabel);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setAccessibleName(QStringLiteral("页码"));
    pageLabel->setBuddy(m_pageBox);
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(m_pageCount);
    // The spin box counts from 1, showPage from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });
    addAction(QStringLiteral("下一页"), "nextPageAction", "go-next", QStyle::SP_MediaSeekForward,
              QKeySequence(Qt::Key_PageDown), false, [this] { showPage(m_page + 1); });
    addAction(QStringLiteral("末页"), "lastPageAction", "go-last", QStyle::SP_MediaSkipForward,
              QKeySequence(Qt::CTRL | Qt::Key_End), false, [this] { showPage(pageCount() - 1); });
    bar->addSeparator();

    auto *findLabel = new QLabel(QStringLiteral("查找(&F)："), bar);
    bar->addWidget(findLabel);
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    m_findEdit->setMaximumWidth(160);
    findLabel->setBuddy(m_findEdit);
    bar->addWidget(m_findEdit);
    // An empty search is ignored; a message appears only when no page contains the text.
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] {
        if (!m_findEdit->text().isEmpty() && !findNext(m_findEdit->text()))
            m_ui.message(this, QStringLiteral("找不到“%1”").arg(m_findEdit->text()), QStringLiteral("信息"),
                         MessageIcon::Information);
    });
    bar->addSeparator();
    addAction(QStringLiteral("关闭(&X)"), "closeAction", "window-close", QStyle::SP_DialogCloseButton,
              QKeySequence(), true, &QDialog::reject);

    // Resized to the rendered pixmap in updatePage, which sets the scroll area's scroll range.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("pageView"));
    m_pageView->setAccessibleName(QStringLiteral("报表页面"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setWidget(m_pageView);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The filter reacts to viewport resizes, for the fit modes, and to Ctrl+wheel for zoom.
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // E.g. an available area of 1920 by 1040 gives a dialog of 1536 by 936.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(available.width() * 4 / 5, available.height() * 9 / 10);
    } else {
        resize(1000, 800);
    }
    rebuild();
    // Page keys turn pages from the start, not the page box.
    m_scroll->setFocus();
}

ReportPreview::~ReportPreview() = default;

// Prepares the report again and updates the page range, page count text and zoom; the current page
// is kept where it still exists.
void ReportPreview::rebuild()
{
    m_prepared = m_report.prepare();
    // Blocked so that setRange adjusting the value doesn't call showPage before the page is
    // clamped.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageCount->setText(QStringLiteral(" 页 / 共 %1 页 ").arg(pageCount()));
    m_page = std::clamp(m_page, 0, pageCount() - 1);
    // Fit modes are recomputed because page setup may have changed the page size.
    applyZoomMode();
}

// Clamps the index; the empty-pixmap test lets the first call render even when the index already
// equals m_page. A new page is shown from its top.
void ReportPreview::showPage(int index)
{
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_page && !m_pageView->pixmap().isNull())
        return;
    m_page = index;
    updatePage();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Switches to factor mode, so later viewport resizes no longer change the zoom.
void ReportPreview::setZoom(double factor)
{
    m_zoomMode = ZoomMode::Factor;
    m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    m_zoomBox->showZoom(m_zoom);
    updatePage();
}

void ReportPreview::fitWidth()
{
    m_zoomMode = ZoomMode::PageWidth;
    m_zoomBox->showFit(ZoomBox::Fit::PageWidth);
    applyZoomMode();
}

void ReportPreview::fitPage()
{
    m_zoomMode = ZoomMode::WholePage;
    m_zoomBox->showFit(ZoomBox::Fit::WholePage);
    applyZoomMode();
}

// Fit modes derive the factor from the page size in millimetres, e.g. a 210 mm wide page at 96 dpi
// is about 794 px, so a viewport 1024 px wide leaves room 1000 and a factor of about 1.26. Whole
// page takes the smaller of the width and height factors. Factor mode only renders again.
void ReportPreview::applyZoomMode()
{
    if (m_zoomMode != ZoomMode::Factor) {
        const QSizeF mm = m_prepared.page.pageSize();
        const double pxPerMm = logicalDpiX() / kMmPerInch;
        const QSize room = m_scroll->viewport()->size() - QSize(24, 24);
        double factor = room.width() / (mm.width() * pxPerMm);
        if (m_zoomMode == ZoomMode::WholePage)
            factor = std::min(factor, room.height() / (mm.height() * logicalDpiY() / kMmPerInch));
        m_zoom = std::clamp(factor, kMinZoom, kMaxZoom);
    }
    updatePage();
}

// With no pages nothing is rendered and the previous pixmap stays.
void ReportPreview::updatePage()
{
    if (pageCount() == 0)
        return;
    {
        // Blocked because the spin box's valueChanged would call showPage again.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page + 1);
    }
    const double ratio = devicePixelRatioF();
    // Rendered at logical dpi times zoom times device pixel ratio, e.g. 96 by 1.5 by 2 gives 288
    // dpi; the pixmap is then tagged with the ratio so it shows at 1.5 times its logical size,
    // sharp on high-density screens.
    QImage image = ReportRenderer::pageImage(m_prepared, m_page, logicalDpiX() * m_zoom * ratio);
    if (!m_found.isEmpty()) {
        QPainter painter(&image);
        // Pixels per millimetre, taken from the image width over the page width; item rects in
        // prepared pages are in millimetres on the paper.
        const double scale = image.width() / m_prepared.page.pageSize().width();
        for (const ReportObject &item : m_prepared.pages[m_page].items) {
            if (item.text.contains(m_found, Qt::CaseInsensitive)) {
                const QRectF &r = item.rect;
                painter.fillRect(QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale),
                                 QColor(255, 220, 0, 90));
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    m_pageView->setPixmap(pixmap);
    // Sized in device-independent pixels, so the label matches the zoom and not the rendered pixel
    // count.
    m_pageView->resize(pixmap.deviceIndependentSize().toSize());
}

// Created on first use and kept, so the choices made in the print dialog carry over to later
// prints from this preview; the document name is set only then.
QPrinter &ReportPreview::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(m_prepared.name);
    }
    return *m_printer;
}

// The page layout is set before each print so page setup changes apply; full-page mode measures
// from the paper edge. The current page index goes to the renderer along with the dialog's
// choices.
void ReportPreview::printReport()
{
    QPrinter &p = printer();
    p.setPageLayout(ReportRenderer::deviceLayout(m_prepared.page));
    p.setFullPage(true);
    QPrintDialog dialog(&p, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!ReportRenderer::print(m_prepared, p, m_page, &error))
        m_ui.message(this, error, QStringLiteral("信息"), MessageIcon::Warning);
}

// On acceptance the new setup is written into the report's own layout, not only this preview, and
// the pages are prepared again.
void ReportPreview::pageSetup()
{
    PageSetupDialog dialog(m_report.layout().page, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_report.layout().page = dialog.setup();
    rebuild();
}

// The suggested name is the report's file title, or the prepared name (or a fixed word) plus
// today's date. A chosen path without a .pdf ending in any letter case gets one, e.g. "x" becomes
// "x.pdf". Returns false when cancelled or when writing fails.
bool ReportPreview::savePdf()
{
    QString name = m_report.fileTitle();
    if (name.isEmpty())
        name = (m_prepared.name.isEmpty() ? QStringLiteral("报表") : m_prepared.name) + QLatin1Char(' ') +
               QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // What a file name cannot hold on any desktop.
    static const QRegularExpression unfit(QStringLiteral("[\\/:*?\"<>|\r\n\t]"));
    name.replace(unfit, QStringLiteral("_"));
    QString path = m_ui.saveFileName(this, QStringLiteral("保存为 PDF"), name + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!ReportRenderer::writePdf(m_prepared, path, &error)) {
        m_ui.message(this, error, QStringLiteral("信息"), MessageIcon::Warning);
        return false;
    }
    m_ui.message(this, QStringLiteral("已保存为 PDF 文件：\n%1").arg(QDir::toNativeSeparators(path)),
                 QStringLiteral("信息"), MessageIcon::Information);
    return true;
}

// Case-insensitive, like the highlight in updatePage; the caller passes a page index within range.
bool ReportPreview::pageContains(int page, const QString &text) const
{
    for (const ReportObject &item : m_prepared.pages[page].items)
        if (item.text.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

// Searches every page once, wrapping around. E.g. with 5 pages on index 3, repeating the last
// search checks 4, 0, 1, 2 and then 3. When nothing matches, m_found is cleared and the page
// repainted, so old highlights disappear.
bool ReportPreview::findNext(const QString &text)
{
    if (text.isEmpty() || pageCount() == 0)
        return false;
    // Repeating a search moves on; a new one looks at the current page first.
    const int start = text.compare(m_found, Qt::CaseInsensitive) == 0 ? m_page + 1 : m_page;
    for (int k = 0; k < pageCount(); ++k) {
        const int page = (start + k) % pageCount();
        if (pageContains(page, text)) {
            m_found = text;
            m_page = page;
            updatePage();
            return true;
        }
    }
    m_found.clear();
    updatePage();
    return false;
}

// Ctrl+wheel zooms by the same 1.25 step and consumes the event so the scroll area doesn't also
// scroll; other events go on to the default handling.
bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport has its final size only after the dialog's layout ran.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Factor)
        applyZoomMode();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            setZoom(wheel->angleDelta().y() > 0 ? m_zoom * 1.25 : m_zoom / 1.25);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
