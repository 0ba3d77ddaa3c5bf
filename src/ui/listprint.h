#pragma once

#include <QString>

class DataGrid;
class QWidget;
class UiServices;

// What heads a printed list: whose it is, what it is and over which period.
struct ListReportTexts
{
    QString company;
    QString title;
    QString period;
};

// Prints a list as it is on screen, without a stored format: the company, title and period over
// it, the grid's visible columns with their titles, formats and relative widths, every row of
// its list (not only those on screen), its footer texts and sums at the end, and page numbers.
// Wide lists go on landscape paper. Shown in the preview; returns a refusal (none yet), for a
// list command.
QString PrintList(DataGrid &grid, const ListReportTexts &texts, UiServices &ui, QWidget *parent);
