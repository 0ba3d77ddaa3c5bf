/*
 * An item delegate for GridModel cells. createEditor() picks the editor from the column: a combo
 * box for a pick list, a DateBox for date kinds, a line edit otherwise. setEditorData() fills it
 * with text from editText(), and setModelData() writes the text back, keeping a date-time's time
 * of day. Tick-box columns get no editor; instead paint() draws a centred indicator and
 * editorEvent() toggles it. eventFilter() makes a plain Enter commit, close the editor and emit
 * enterPressed.
 */
#include "ui/griddelegate.h"

#include "app/userdate.h"
#include "ui/datebox.h"
#include "list/gridformat.h"
#include "ui/gridmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace {

const GridModel *gridModel(const QModelIndex &index)
{
    // This is null for an index of any other model, and the callers below check for that.
    return qobject_cast<const GridModel *>(index.model());
}

bool isTickBox(const QModelIndex &index)
{
    const GridModel *model = gridModel(index);
    // value() gives a default GridColumn, with checkBox false, for a column index out of range.
    return model && model->columns().value(index.column()).checkBox;
}

QString editText(const QVariant &value, GridModel::Kind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case GridModel::Kind::Date:
    case GridModel::Kind::DateTime: {
        // A date-time is edited by its day only. setModelData() puts the old time of day back.
        const QDate day = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : value.toString();
    }
    case GridModel::Kind::Number:
        // Using 'g' with 15 digits shows the plain number without grouping or the column's display
        // format. For example, 1234.5 becomes "1234.5".
        return GridFormat::isNumber(value) ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    default:
        return value.toString();
    }
}

} // namespace

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridModel *model = gridModel(index);
    // With no editor for a tick box, toggling is left to editorEvent().
    if (!model || isTickBox(index))
        return nullptr;
    const GridColumn &column = model->columns().at(index.column());
    const GridModel::Kind kind = model->kind(index.column());
    QWidget *editor;
    if (!column.pickList.isEmpty()) {
        auto *combo = new QComboBox(parent);
        // A fixed list is a non-editable combo, so only listed values can be picked.
        combo->setEditable(!column.fixedList);
        combo->addItems(column.pickList);
        combo->setFrame(false);
        // Only an editable combo has a line edit to limit. A length of 0 or less means no limit.
        if (combo->lineEdit() && model->maxLength(index.column()) > 0)
            combo->lineEdit()->setMaxLength(model->maxLength(index.column()));
        editor = combo;
    } else if (kind == GridModel::Kind::Date || kind == GridModel::Kind::DateTime) {
        auto *box = new DateBox(parent);
        box->setFrame(false);
        // A day picked from the calendar is the user's choice made: no Enter needed.
        connect(box, &DateBox::datePicked, this,
                [this, box] { emit const_cast<GridDelegate *>(this)->commitData(box); });
        editor = box;
    } else {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (kind == GridModel::Kind::Number) {
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The validator accepts an optional minus sign, digits, commas and one decimal point:
            // "-1,234.50" passes, while "1.2.3" and "12a" do not. Number edits get no length
            // limit.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("-?[0-9,]*\\.?[0-9]*")), edit));
        } else if (model->maxLength(index.column()) > 0) {
            edit->setMaxLength(model->maxLength(index.column()));
        }
        editor = edit;
    }
    Q_UNUSED(option);
    // The const_cast is needed because createEditor() is const while emitting a signal is not.
    emit const_cast<GridDelegate *>(this)->editorOpened(editor);
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const GridModel *model = gridModel(index);
    if (!model)
        return QStyledItemDelegate::setEditorData(editor, index);
    const QString text = editText(index.data(Qt::EditRole), model->kind(index.column()));
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(text);
        // Selecting all lets typing replace the old value at once.
        edit->selectAll();
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const GridModel *grid = gridModel(index);
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A fixed list never takes a value it does not hold.
        if (!combo->isEditable() && combo->currentIndex() < 0)
            return;
        value = combo->currentText();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        value = edit->text();
    } else {
        return QStyledItemDelegate::setModelData(editor, model, index);
    }
    // A date-time keeps its time of day when only the day is typed.
    if (grid && grid->kind(index.column()) == GridModel::Kind::DateTime) {
        const QDateTime old = index.data(Qt::EditRole).toDateTime();
        // For example, a cell holding a day at 14:30 that is edited to another day keeps 14:30. If
        // the old value is not a valid date-time, the typed text goes to the model as it is.
        if (const std::optional<QDate> day = parseUserDate(value.toString()); day && old.isValid())
            value = QDateTime(*day, old.time());
    }
    // Text for every other kind reaches the model as a string, and converting it is left to the
    // model's setData().
    model->setData(index, value, Qt::EditRole);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    if (!isTickBox(index))
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const Qt::CheckState state = opt.checkState;
    // The style draws the cell background and selection with the text and its own left-aligned
    // indicator removed, so only the indicator below shows.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionViewItem check = opt;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget);
    check.rect = QRect(0, 0, w, h);
    check.rect.moveCenter(option.rect.center());
    check.state &= ~QStyle::State_HasFocus;
    // The indicator is drawn without focus, and On only for Checked, so a partially checked value
    // draws as Off.
    check.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
}

bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Only tick-box cells with ItemIsUserCheckable are handled here. Every other cell goes to the
    // default handling.
    if (!isTickBox(index) || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto toggle = [&] {
        // Anything other than Checked, including PartiallyChecked, toggles to Checked.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only the row the cursor reached: a refused row change leaves the click elsewhere.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()) ||
            (view && view->currentIndex() != index))
            return false;
        toggle();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // A double click is swallowed, so it neither starts editing nor reaches the default
        // handling.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        toggle();
        return true;
    }
    default:
        return false;
    }
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // While m_tabIgnored is set, Tab and Backtab in an editor are swallowed, so the editor
        // stays open.
        if (m_tabIgnored && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return true;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const auto *combo = qobject_cast<QComboBox *>(editor);
        // While a combo's list is open, Enter is left to the list to choose an item.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !(combo && combo->view()->isVisible())) {
            // Committing comes before closing, so the value is written while the editor still
            // exists. enterPressed follows once the close has been requested.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
