#pragma once

#include "materials/materialstore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class AppContext;
class DataGrid;
class MaterialsWindow;
class QStatusBar;
class QWidget;

// The material column of a grid of lines that are not a purchase's (an order's): what is
// typed or scanned into it (a code, a barcode ended by a scanner's Enter, a name, pinyin
// initials or a wubi code) is looked up among the materials. One material: the cell takes its
// code, and the line's empty 名称, 规格型号 and 单位 take the material's (never what the user
// typed). Several: the material picker opens on them. None: the text stays as typed and the
// window is told why (`said`). The column is optional per line: an empty cell is left alone.
class MaterialColumn : public QObject
{
    Q_OBJECT

public:
    // `window` is the parent of the picker; `column` the grid's code column.
    MaterialColumn(AppContext &ctx, DataGrid *grid, QWidget *window,
                   const QString &column = QStringLiteral("商品编号"));

    // The picker used for several matches; by default the material window as a picker, its
    // find box holding the text. Nullopt: nothing picked.
    using Picker = std::function<std::optional<FoundMaterial>(const QString &find)>;
    void setPicker(Picker picker) { m_pick = std::move(picker); }

    // A status line (object name "statusLine") that shows what `said` tells, for the window to
    // place under the grid.
    QStatusBar *makeStatusLine();

    // Looks up what the row's code cell holds (done by itself, just after the user's edit).
    void take(int row);

    // The line columns a material fills where they are empty.
    static const QStringList &filledColumns();

signals:
    // A line for the status bar: what came of the lookup when it was not a plain match.
    void said(const QString &text);

private:
    std::optional<FoundMaterial> pickFromWindow(const QString &find);

    AppContext &m_ctx;
    DataGrid *m_grid;
    QWidget *m_window;
    QString m_column;
    Picker m_pick;
    QPointer<MaterialsWindow> m_picker;
    bool m_filling = false;
};
