#pragma once

#include "reports/reportrenderer.h"

#include <QDialog>

#include <memory>

class ZoomBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class Report;
class UiServices;

// 打印预览: the report's pages one at a time, with print (any installed printer, the system's
// default preset), page setup, save as PDF, zoom, find and page navigation.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    ReportPreview(Report &report, UiServices &ui, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const { return int(m_prepared.pages.size()); }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    const PreparedReport &prepared() const { return m_prepared; }

    void showPage(int index);
    // A factor of the paper's real size on screen.
    void setZoom(double factor);
    void fitWidth();
    void fitPage();
    void printReport();
    void pageSetup();
    bool savePdf();
    // Shows the next page, from the current one on, that holds the text; false when none does.
    bool findNext(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class ZoomMode
    {
        Factor,
        PageWidth,
        WholePage,
    };

    void rebuild();
    void updatePage();
    void applyZoomMode();
    QPrinter &printer();
    bool pageContains(int page, const QString &text) const;

    Report &m_report;
    UiServices &m_ui;
    PreparedReport m_prepared;
    int m_page = 0;
    double m_zoom = 1.0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    QString m_found;
    std::unique_ptr<QPrinter> m_printer;

    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    ZoomBox *m_zoomBox = nullptr;
    QLineEdit *m_findEdit = nullptr;
};
