#pragma once

#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportrenderer.h"

#include <QImage>

#include <functional>

class QPrinter;
class QWidget;
class UiServices;

// The report object the windows print through: a layout, the datasets and variables bound to
// it, and the objects the window fills by name. Names that the layout lacks are skipped, so one
// window serves every variant of its layout.
class Report
{
public:
    // Opens the designer on a report; returns true when the user changed the layout. Installed
    // by the designer module at start-up.
    using DesignFunction = std::function<bool(Report &report, QWidget *parent)>;
    static void setDesignFunction(DesignFunction function);

    // Replace the layout. On damaged content the report is left empty and errorString() says
    // why; showing such a report shows that message instead.
    bool loadFromBytes(const QByteArray &bytes);
    bool loadFromFile(const QString &path);
    bool saveToFile(const QString &path);
    QByteArray toBytes() const { return m_layout.toXml(); }
    QString errorString() const { return m_error; }
    // What a saved copy is called: the document and what it is about ("制作合同 S2026…",
    // "对账单 金鼎装饰 2026-12-13"). Empty: the layout's name and the day.
    void setFileTitle(const QString &title) { m_fileTitle = title; }
    QString fileTitle() const { return m_fileTitle; }

    // Removes the layout. Datasets and variables stay bound: windows bind them before they load
    // the stored format.
    void clear();
    // Unbinds every dataset and variable.
    void clearData() { m_data.clear(); }
    bool isEmpty() const { return m_layout.isEmpty(); }

    ReportLayout &layout() { return m_layout; }
    const ReportLayout &layout() const { return m_layout; }
    ReportData &data() { return m_data; }
    const ReportData &data() const { return m_data; }

    // Each returns false, changing nothing, when the layout has no object of that name (or of
    // that kind). A text set here prints as it is, brackets included.
    bool setText(const QString &objectName, const QString &text);
    bool setPicture(const QString &objectName, const QImage &picture);
    // An encoded image as stored in the database (PNG, JPEG, ...); empty bytes remove the picture.
    bool setPicture(const QString &objectName, const QByteArray &encoded);
    bool hideObject(const QString &objectName);

    void bindDataset(const QString &name, const ReportDataset &dataset) { m_data.bindDataset(name, dataset); }
    void setVariable(const QString &name, const QVariant &value) { m_data.setVariable(name, value); }

    PreparedReport prepare() const { return ReportRenderer::prepare(m_layout, m_data); }
    bool exportPdf(const QString &path);
    QList<QImage> renderToImages(double dpi = 96) const;
    bool print(QPrinter &printer);

    // The modal preview with printing, PDF, zoom, page setup and page navigation.
    void preview(QWidget *parent, UiServices &ui);
    // The modal designer on this report's layout; false when none is installed or nothing changed.
    bool design(QWidget *parent);

private:
    ReportObject *object(const QString &name, std::initializer_list<ReportObjectKind> kinds);

    ReportLayout m_layout;
    ReportData m_data;
    QString m_error;
    QString m_fileTitle;
};
