/*
 * Watches a grid's code column and, once an edit has been committed, looks the typed text up among
 * the materials and fills the row from the single match or from the one the picker returns. The
 * grid's valueChanged signal queues take(). take() runs the lookup through the context's attempt,
 * chooses by the number of matches, and writes the code and any empty description cells while
 * m_filling is set, so any valueChanged arriving meanwhile is ignored. Every outcome goes out
 * through said, which the line from makeStatusLine shows.
 */
#include "materials/materialcolumn.h"

#include "app/appcontext.h"
#include "db/database.h"
#include "materials/materialswindow.h"
#include "ui/datagrid.h"

#include <QMetaObject>
#include <QStatusBar>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

MaterialColumn::MaterialColumn(AppContext &ctx, DataGrid *grid, QWidget *window, const QString &column)
    : QObject(grid), m_ctx(ctx), m_grid(grid), m_window(window), m_column(column),
      m_pick([this](const QString &find) { return pickFromWindow(find); })
{
    // Edits of other columns, and the writes that take() makes itself while m_filling is set,
    // start no lookup.
    connect(m_grid, &DataGrid::valueChanged, this, [this](int row, const QString &field) {
        if (m_filling || field != m_column)
            return;
        // After the edit has been committed: the picker must not open inside the cell's commit.
        QMetaObject::invokeMethod(
            this, [this, row] { take(row); }, Qt::QueuedConnection);
    });
}

const QStringList &MaterialColumn::filledColumns()
{
    // Built once, in the same order as the values list in take(): name, model, unit.
    static const QStringList columns{str("名称"), str("规格型号"), str("单位")};
    return columns;
}

QStatusBar *MaterialColumn::makeStatusLine()
{
    auto *line = new QStatusBar;
    line->setObjectName(QStringLiteral("statusLine"));
    line->setSizeGripEnabled(false);
    connect(this, &MaterialColumn::said, line, [line](const QString &text) { line->showMessage(text); });
    return line;
}

void MaterialColumn::take(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    const QString typed = m_grid->value(row, m_column).toString().trimmed();
    if (typed.isEmpty())
        return;
    QList<FoundMaterial> found;
    // When attempt reports a failure, the cell keeps what was typed.
    if (!m_ctx.attempt(m_window, [&] { found = MaterialStore(m_ctx.db()).find(typed); }))
        return;
    std::optional<FoundMaterial> material;
    if (found.size() == 1) {
        material = found.first();
    } else if (found.size() > 1) {
        material = m_pick(typed);
        if (!material) {
            emit said(str("没有选择物料，物料编号保留输入的“%1”。").arg(typed));
            return;
        }
    } else {
        emit said(str("没有找到物料“%1”：物料编号保留输入的内容，这一行不计利润。").arg(typed));
        return;
    }
    // The picker may have taken long: the row is found again by what it held.
    if (row >= m_grid->rowCount() || m_grid->value(row, m_column).toString().trimmed() != typed)
        return;
    m_filling = true;
    m_grid->setValue(row, m_column, material->code);
    const QStringList values{material->name, material->model, material->unit};
    // Only empty cells are filled, so text the user put in 名称, 规格型号 or 单位 is never overwritten,
    // and an empty material value writes nothing.
    for (int i = 0; i < filledColumns().size(); ++i) {
        const QString &c = filledColumns().at(i);
        if (m_grid->value(row, c).toString().trimmed().isEmpty() && !values.at(i).isEmpty())
            m_grid->setValue(row, c, values.at(i));
    }
    m_filling = false;
    emit said(str("物料：%1 %2").arg(material->code, material->name));
}

std::optional<FoundMaterial> MaterialColumn::pickFromWindow(const QString &find)
{
    // The picker window is made once and kept; the QPointer turns null if the window is destroyed,
    // and a new one is made then.
    if (!m_picker)
        m_picker = new MaterialsWindow(m_ctx, m_window);
    const auto picked = m_picker->pickMaterial(find);
    if (!picked)
        return std::nullopt;
    return FoundMaterial{picked->code, picked->name,   picked->model, picked->category,
                         picked->unit, picked->origin, picked->price};
}
