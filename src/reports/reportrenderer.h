#pragma once

#include "reports/reportdata.h"
#include "reports/reportlayout.h"

#include <QImage>
#include <QList>

class QPainter;
class QPrinter;

// Expressions in the text of text and barcode objects, each in square brackets; the rest of
// the text prints as it is:
//   [ds."field"] or [ds.field]   the field of dataset ds: in the data band over ds its row, after
//                                it the last row printed, before it the first row
//   [name]                       the variable set under that name
//   [Line#]                      the row's number within its data band, from 1
//   [Page#], [TotalPages#]       this page's number and the number of pages
//   [Date], [Time]               the date and time of printing (unless a variable is so named)
//   [SUM(<ds."field">)]          the sum of the field over every row of ds
//   [SUM(<ds."field">, Page)]    the sum over the rows of ds printed on this page
//   [a - b + c]                  numbers joined by " + " and " - " (blanks around the sign):
//                                fields, variables, sums and plain numbers, e.g. the balance
//                                [SUM(<d."金额">) - y."已收款"]; a term that is not a number
//                                leaves the whole expression empty
// Names of datasets, fields, variables and functions ignore letter case. Values of fields,
// variables and sums print under the object's display format (see formatReportValue).
// Whatever cannot be found prints as nothing; an unclosed "[" prints as it is.

// One page ready to paint: the objects that print on it, placed on the paper (mm from its
// top-left corner) with their final text.
struct PreparedPage
{
    QList<ReportObject> items;
};

struct PreparedReport
{
    ReportPageSetup page;
    QString name;
    QList<PreparedPage> pages;
};

class ReportRenderer
{
public:
    // Lays the bands out page by page. There is always at least one page.
    static PreparedReport prepare(const ReportLayout &layout, const ReportData &data);

    // Paints a page with the paper's corner at the painter's origin, converting mm with the
    // device's logical resolution.
    static void paintPage(QPainter &painter, const PreparedPage &page);
    static QImage pageImage(const PreparedReport &report, int pageIndex, double dpi);
    // A PDF with the fonts embedded, so Chinese text prints and searches anywhere.
    static bool writePdf(const PreparedReport &report, const QString &path, QString *error = nullptr);
    // Prints on a configured printer, honouring the page range chosen in the print dialog.
    // `currentPage` serves the "current page" choice.
    static bool print(const PreparedReport &report, QPrinter &printer, int currentPage = 0,
                      QString *error = nullptr);
    // The printer's paper and orientation for a page setup, with the paper's corner as origin.
    static QPageLayout deviceLayout(const ReportPageSetup &page);
};
