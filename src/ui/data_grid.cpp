/*
 * DataGrid puts a GridModel of loaded rows behind a GridProxy that filters and sorts them, and
 * shows the result in a GridView with a GridHeader for filter boxes, a GridFooter, and optionally
 * FrozenColumns over the left edge. Column state is kept by field name, compared
 * case-insensitively: hidden fields, kept widths, filters, footers and whole-text fields. It
 * therefore survives each load, and reapplyColumnState puts it back onto whatever columns the new
 * rows bring. A proxy reset runs applyKeptWidths, measureNumbers and then the footer update in
 * that order of connection. updateFooter always ends in fitNumberColumns, which only widens
 * columns using the widths measureNumbers found.
 */
#include "ui/data_grid.h"

#include "core/all_text_filter.h"
#include "core/formats.h"
#include "core/numeric.h"
#include "db/connection.h"
#include "ui/frozen_columns.h"
#include "ui/grid_footer.h"
#include "ui/grid_header.h"
#include "ui/grid_proxy.h"

#include <QAction>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <limits>
#include <functional>

namespace ui {

GridView::GridView(QWidget *parent)
    : QTableView(parent)
{}

// The header's filter editors sit over its sections, so they must move whenever the columns scroll
// sideways.
void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        if (auto *h = qobject_cast<GridHeader *>(horizontalHeader()))
            h->placeEditors();
    }
}

namespace {
// Stored as a property of the selection model, so the flag goes with whichever selection model the
// view holds.
const char ChosenSelectionProperty[] = "jxcChosenSelection";
}

bool GridView::chosenSelection() const
{
    return selectionModel() && selectionModel()->property(ChosenSelectionProperty).toBool();
}

void GridView::forgetChosenSelection()
{
    if (selectionModel())
        selectionModel()->setProperty(ChosenSelectionProperty, false);
}

QItemSelectionModel::SelectionFlags GridView::selectionCommand(const QModelIndex &index,
                                                               const QEvent *event) const
{
    if (selectionModel()) {
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // Without an event the program moves the cursor: that chooses nothing.
        bool userAction = !event;
        switch (event ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            modifiers = static_cast<const QMouseEvent *>(event)->modifiers();
            userAction = true;
            break;
        case QEvent::KeyPress:
            modifiers = static_cast<const QKeyEvent *>(event)->modifiers();
            userAction = true;
            break;
        default:
            break;
        }
        // A plain click or key press marks the selection as not chosen; one made with Ctrl or
        // Shift marks it as chosen. hasSelection reads this flag.
        if (userAction) {
            selectionModel()->setProperty(
                ChosenSelectionProperty,
                bool(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)));
        }
    }
    return QTableView::selectionCommand(index, event);
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // m_frozenWidth is the pixel width covered by the frozen columns; without it, or for an
    // invalid index, the base scrolling is enough.
    if (m_frozenWidth <= 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar *bar = horizontalScrollBar();
    const int before = bar->value();
    QTableView::scrollTo(index, hint);
    // A column that starts under the frozen area is already visible through the frozen view, so
    // the scroll the base class made is undone.
    if (horizontalHeader()->sectionPosition(index.column()) < m_frozenWidth) {
        bar->setValue(before);
        return;
    }
    const int left = visualRect(index).left();
    // Example: with frozen width 120, a cell whose left edge lands at 40 would be hidden under the
    // frozen columns; lowering the bar by 80 moves the cell to 120.
    if (left < m_frozenWidth)
        bar->setValue(bar->value() - (m_frozenWidth - left));
}

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new GridModel(this))
    , m_proxy(new GridProxy(this))
    , m_view(new GridView(this))
{
    m_proxy->setSourceModel(m_model);
    m_header = new GridHeader(m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_proxy);
    m_view->setSortingEnabled(true);
    // Section -1 shows no sort indicator, so rows first appear in the order they were loaded.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    // Every row has the same fixed height: the font's line height plus 6 pixels.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setWordWrap(false);
    // Columns are sized to their title and the first rows, not to every row.
    m_header->setResizeContentsPrecision(200);

    m_footer = new GridFooter(m_view, this);
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    connect(m_header, &GridHeader::filterChanged, this, [this](int column, const QString &t) {
        // Recorded by field name, so reapplyColumnState can apply it again after the next load.
        recordFilter(m_model->fieldName(column), t);
        m_proxy->setColumnFilter(column, t);
    });
    // Rows handed over anew reset the header's sections: the widths kept by setColumnWidth
    // come back, as a load gives them back.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::applyKeptWidths);
    // Measured before the footer follows the new rows.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::measureNumbers);
    auto shownChanged = [this] {
        updateFooter();
        Q_EMIT rowsShownChanged();
    };
    // Rows handed again (a new table, rows added) are an answer again: the footer sums them.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_unread = false; });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { m_unread = false; });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, shownChanged);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, shownChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, shownChanged);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, shownChanged);
    // A value changed in place (a cell edited, a figure corrected) changes the sums too.
    connect(m_proxy, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                // An empty role list means every role changed.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)
                    && !roles.contains(Qt::EditRole))
                    return;
                for (const FooterSpec &f : std::as_const(m_footers)) {
                    const int c = m_model->columnOf(f.field);
                    // Only a Sum footer depends on cell values; Count depends only on the number
                    // of rows.
                    if (f.kind == Footer::Sum && c >= topLeft.column()
                        && c <= bottomRight.column()) {
                        updateFooter();
                        return;
                    }
                }
            });
}

QAbstractItemModel *DataGrid::shownModel() const
{
    return m_proxy;
}

void DataGrid::load(db::Rows &query)
{
    // Only the proxy's filters are dropped here; m_filters keeps them, and reapplyColumnState sets
    // them again once the new rows are in.
    m_proxy->clearColumnFilters();
    try {
        m_model->load(query);
    } catch (...) {
        // After a failed load the grid shows no rows and blank counts and sums, not the previous
        // rows. The error still reaches the caller.
        emptyRows();
        throw;
    }
    m_view->forgetChosenSelection();
    reapplyColumnState();
}

void DataGrid::load(db::Connection &conn, const QString &sql, const QVariantList &params)
{
    try {
        db::Rows q = conn.exec(sql, params);
        load(q);
    } catch (...) {
        emptyRows();
        throw;
    }
}

void DataGrid::emptyRows()
{
    // With m_unread set, Count and Sum footers stay blank rather than showing 0 for rows that were
    // never read.
    m_unread = true;
    m_model->clearRows();
    m_view->forgetChosenSelection();
    updateFooter();
}

void DataGrid::setCaption(const QString &field, const QString &caption)
{
    m_model->setCaption(field, caption);
}

void DataGrid::setCaptions(const QList<QPair<QString, QString>> &captions)
{
    m_model->setCaptions(captions);
}

void DataGrid::setDisplayFormat(const QString &field, const QString &pattern)
{
    m_model->setDisplayFormat(field, pattern);
    updateFooter();
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    // Any earlier entry for the field is removed first, so each field appears at most once
    // whatever its case.
    m_hidden.removeIf([&](const QString &f) {
        return f.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (!visible)
        m_hidden << field;
    const int c = m_model->columnOf(field);
    // A field absent from the current rows is still remembered and gets hidden once a load brings
    // it.
    if (c >= 0)
        m_view->setColumnHidden(c, !visible);
    if (m_frozen)
        m_frozen->sync();
    fitNumberColumns();
    m_footer->update();
}

bool DataGrid::isColumnVisible(const QString &field) const
{
    const int c = m_model->columnOf(field);
    return c >= 0 && !m_view->isColumnHidden(c);
}

void DataGrid::setWholeTextColumn(const QString &field)
{
    if (!m_wholeTexts.contains(field, Qt::CaseInsensitive))
        m_wholeTexts << field;
}

void DataGrid::setColumnWidth(const QString &field, int width)
{
    // Kept by field name and applied again on every proxy reset; fitNumberColumns may still widen
    // the column past this width.
    m_widths.removeIf([&](const auto &w) {
        return w.first.compare(field, Qt::CaseInsensitive) == 0;
    });
    m_widths.append({field, width});
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_view->setColumnWidth(c, width);
    fitNumberColumns();
}

void DataGrid::setFrozenColumns(int count)
{
    // The frozen view is created on the first positive count; a count of 0 or less before that
    // does nothing.
    if (!m_frozen) {
        if (count <= 0)
            return;
        // Columns scroll by the pixel so that none hides half under the frozen ones.
        m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_frozen = new FrozenColumns(m_view, m_footer);
        connect(m_frozen, &FrozenColumns::filterChanged, this,
                [this](int column, const QString &t) {
                    if (QLineEdit *e = m_header->filterEditor(column)) {
                        // The main header's box shows the same text with its signals blocked, so
                        // filterChanged does not fire a second time and apply the filter twice.
                        const QSignalBlocker block(e);
                        e->setText(t);
                    }
                    recordFilter(m_model->fieldName(column), t);
                    m_proxy->setColumnFilter(column, t);
                });
    }
    m_frozen->setCount(count);
    updateFooter();
}

int DataGrid::frozenColumns() const
{
    return m_frozen ? m_frozen->count() : 0;
}

GridView *DataGrid::frozenView() const
{
    return m_frozen ? m_frozen->view() : nullptr;
}

void DataGrid::applyColumnLayout(db::Connection &conn, int layout)
{
    db::Rows q = conn.exec(
        QStringLiteral("select zdlm, xsbz from lpz where djlx=? and xtbz=0 order by hh"), {layout});
    while (q.next()) {
        const QString field = q.value(0).toString().trimmed();
        // Names not among the loaded columns are skipped, so a layout can name fields that this
        // grid does not have.
        if (field.isEmpty() || m_model->columnOf(field) < 0)
            continue;
        setColumnVisible(field, q.value(1).toInt() != 0);
    }
}

void DataGrid::setFilterRowVisible(bool visible)
{
    // Closing the filter row ends its filtering: no row stays hidden by a box that is no
    // longer there, and the row opens again empty.
    if (!visible) {
        m_filters.clear();
        m_proxy->clearColumnFilters();
    }
    m_header->setFilterRowVisible(visible);
    if (m_frozen)
        m_frozen->setFilterRowVisible(visible);
}

bool DataGrid::isFilterRowVisible() const
{
    return m_header->isFilterRowVisible();
}

void DataGrid::addListMenu()
{
    // The context menu opens the filter row, closes it, and exports the data.
    const QList<QPair<QString, std::function<void()>>> items{
        {QStringLiteral("打开过虑栏"), [this] { setFilterRowVisible(true); }},
        {QStringLiteral("关闭过虑栏"), [this] { setFilterRowVisible(false); }},
        {QStringLiteral("导出数据"), [this] { exportGrid(); }},
    };
    for (const auto &[text, run] : items) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void DataGrid::setColumnFilter(const QString &field, const QString &text)
{
    // Recorded before the column is looked up, so a filter on a field that is not loaded yet still
    // applies after a later load.
    recordFilter(field, text);
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    if (QLineEdit *e = m_header->filterEditor(c)) {
        const QSignalBlocker block(e);
        e->setText(text);
    }
    if (m_frozen)
        m_frozen->showFilterText(c, text);
    m_proxy->setColumnFilter(c, text);
}

void DataGrid::recordFilter(const QString &field, const QString &text)
{
    m_filters.removeIf([&](const auto &f) {
        return f.first.compare(field, Qt::CaseInsensitive) == 0;
    });
    // Empty text only removes the entry, so a cleared box is not restored.
    if (!text.isEmpty())
        m_filters.append({field, text});
}

void DataGrid::setFooter(const QString &field, Footer kind, const QString &text)
{
    m_footers.removeIf([&](const FooterSpec &f) {
        return f.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    // Footer::None only removes the field's spec; the footer bar stays visible only while at least
    // one spec remains.
    if (kind != Footer::None)
        m_footers.append({field, kind, text});
    m_footer->setVisible(!m_footers.isEmpty());
    updateFooter();
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    if (m_frozen)
        m_frozen->sync();
}

DataGrid::Footer DataGrid::footerKind(const QString &field) const
{
    for (const FooterSpec &f : m_footers) {
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            return f.kind;
    }
    return Footer::None;
}

QString DataGrid::footerText(const QString &field) const
{
    const int c = m_model->columnOf(field);
    return c < 0 ? QString() : m_footer->text(c);
}

namespace {

// The advance of a text as the sum of its characters' advances, each character measured
// once: enough to find the widest of thousands of document numbers and dates without
// shaping each of them; only the widest is then measured whole.
class CharAdvances
{
public:
    explicit CharAdvances(const QFontMetrics &metrics)
        : m_metrics(metrics)
    {
        // -1 marks a character whose advance has not been measured yet.
        m_ascii.fill(-1);
    }

    int of(const QString &text)
    {
        int width = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // Characters below 128 use the array and all others the hash. For example, in
            // "2024-01-05" only the advances of '0', '1', '2', '4', '5' and '-' are measured.
            if (u < m_ascii.size()) {
                int &a = m_ascii[u];
                if (a < 0)
                    a = m_metrics.horizontalAdvance(ch);
                width += a;
                continue;
            }
            auto it = m_other.constFind(u);
            if (it == m_other.constEnd())
                it = m_other.insert(u, m_metrics.horizontalAdvance(ch));
            width += *it;
        }
        return width;
    }

private:
    QFontMetrics m_metrics;
    std::array<int, 128> m_ascii;
    QHash<char16_t, int> m_other;
};

} // namespace

void DataGrid::measureNumbers()
{
    const int columns = m_model->columnCount();
    const int rows = m_model->rowCount();
    // Both vectors are rebuilt at the model's column count, so their indexes always follow the
    // current columns.
    m_ranges.fill(NumberRange(), columns);
    m_widest.fill(QString(), columns);
    CharAdvances advances(QFontMetrics(m_view->font()));
    for (int c = 0; c < columns; ++c) {
        if (!m_model->isNumberColumn(c)) {
            // A document number or a date read cut ("JH-2026-12-1…") is no number at all.
            const bool number = m_wholeTexts.contains(m_model->fieldName(c), Qt::CaseInsensitive);
            if (m_model->hasValueText(c))
                continue;
            // Starts below any width, so the first text measured always becomes the widest.
            int widest = -1;
            // A ledger's thousands of rows fall on a few hundred days: each day is formatted
            // once.
            QSet<qint64> days;
            qint64 lastDay = std::numeric_limits<qint64>::min();
            for (int r = 0; r < rows; ++r) {
                const QVariant &v = m_model->value(r, c);
                const int type = v.typeId();
                QString text;
                if (type == QMetaType::QDate) {
                    const qint64 day = v.toDate().toJulianDay();
                    // lastDay catches runs of the same date without a hash lookup; days catches a
                    // date that comes back later.
                    if (day == lastDay || days.contains(day))
                        continue;
                    lastDay = day;
                    days.insert(day);
                    text = GridModel::formatValue(v);
                } else if (type == QMetaType::QDateTime) {
                    text = GridModel::formatValue(v);
                } else if (number && type == QMetaType::QString) {
                    text = v.toString();
                } else if (number && !v.isNull()) {
                    text = GridModel::formatValue(v);
                } else {
                    continue;
                }
                // A text much shorter than the widest so far cannot be wider.
                if (text.size() + 2 < m_widest[c].size())
                    continue;
                const int w = advances.of(text);
                if (w > widest) {
                    widest = w;
                    m_widest[c] = text;
                }
            }
            continue;
        }
        NumberRange &range = m_ranges[c];
        for (int r = 0; r < rows; ++r) {
            const QVariant &v = m_model->value(r, c);
            // Null values do not count toward the range; a column with only nulls keeps any false,
            // and only its footer decides its width.
            if (v.isNull())
                continue;
            const double d = v.toDouble();
            if (!range.any) {
                range = {d, d, true};
            } else {
                range.least = std::min(range.least, d);
                range.most = std::max(range.most, d);
            }
        }
    }
}

void DataGrid::fitNumberColumns()
{
    // An amount or quantity is never shown cut ("1234…"): a number column is kept at least
    // as wide as its widest value and its footer, a date or document number column as its
    // widest value. Columns only grow here.
    const QFontMetrics cells(m_view->font());
    const QFontMetrics footer(m_footer->font());
    // Room for the focus frame on both sides plus 10 pixels, added to every measured text width.
    const int margin = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 10;
    bool widened = false;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        const QString widest = m_widest.value(c);
        // A date or whole-text column only needs its widest value to fit; it has no footer to
        // allow for.
        if (!widest.isEmpty()) {
            const int needed = cells.horizontalAdvance(widest) + margin;
            if (m_view->columnWidth(c) < needed) {
                m_view->setColumnWidth(c, needed);
                widened = true;
            }
            continue;
        }
        if (!m_model->isNumberColumn(c))
            continue;
        int needed = footer.horizontalAdvance(m_footer->text(c));
        const NumberRange range = m_ranges.value(c);
        if (range.any) {
            const QString pattern = m_model->displayFormat(c);
            // Only the least and the most value are formatted and measured, so the column is never
            // formatted row by row.
            for (double v : {range.least, range.most}) {
                needed = std::max(needed, cells.horizontalAdvance(
                                              GridModel::formatValue(v, pattern)));
            }
        }
        needed += margin;
        if (m_view->columnWidth(c) < needed) {
            m_view->setColumnWidth(c, needed);
            widened = true;
        }
    }
    // The frozen view copies the widths of the main view, so it has to follow any widening.
    if (widened && m_frozen)
        m_frozen->sync();
}

QVector<DataGrid::FooterCell> DataGrid::footerCells(const QList<int> &shownRows) const
{
    QVector<FooterCell> cells(m_model->columnCount());
    // An empty shownRows means every row the proxy shows, in shown order; otherwise only the
    // listed shown rows are used.
    const int count = shownRows.isEmpty() ? m_proxy->rowCount() : int(shownRows.size());
    const auto sourceOf = [&](int i) {
        return sourceRow(shownRows.isEmpty() ? i : shownRows.at(i));
    };
    for (const FooterSpec &f : std::as_const(m_footers)) {
        const int c = m_model->columnOf(f.field);
        if (c < 0)
            continue;
        FooterCell &cell = cells[c];
        cell.kind = f.kind;
        switch (f.kind) {
        case Footer::None:
            break;
        case Footer::Text:
            cell.text = f.text;
            break;
        case Footer::Count:
            if (m_unread)
                break;
            cell.value = count;
            cell.text = QString::number(count);
            break;
        case Footer::Sum: {
            if (m_unread)
                break;
            // The sum of the values as the column shows them (amounts to the cent), so
            // that the footer adds up what the rows show; the stored values stay as held.
            const QString pattern = m_model->displayFormat(c);
            // -1 means no pattern, and values are then added as held.
            const int decimals = pattern.isEmpty() ? -1 : core::patternDecimals(pattern);
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                const double v = m_model->value(sourceOf(i), c).toDouble();
                // Example: with two decimals, 1.004 + 1.004 gives 1.00 + 1.00 = 2.00, the total of
                // the shown cells, and not the 2.01 the raw sum would round to. A null value adds
                // 0.
                sum += decimals < 0 ? v : core::roundTo(v, decimals);
            }
            cell.value = decimals < 0 ? sum : core::roundTo(sum, decimals);
            cell.text = GridModel::formatValue(sum, pattern);
            break;
        }
        }
    }
    return cells;
}

void DataGrid::updateFooter()
{
    if (m_footers.isEmpty()) {
        // Even without footers the columns still have to fit the new values.
        fitNumberColumns();
        return;
    }
    QStringList texts;
    QVector<Qt::Alignment> alignments;
    for (const FooterCell &cell : footerCells({})) {
        texts << cell.text;
        const bool number = cell.kind == Footer::Count || cell.kind == Footer::Sum;
        // Counts and sums are right-aligned like the numbers above them; text footers are
        // left-aligned.
        alignments << (number ? Qt::AlignRight : Qt::AlignLeft);
    }
    m_footer->setTexts(texts, alignments);
    if (m_frozen)
        m_frozen->setFooterTexts(texts, alignments);
    fitNumberColumns();
}

void DataGrid::filterAllText(const QString &text)
{
    // While there are no rows at all the search changes nothing.
    if (m_model->rowCount() == 0)
        return;
    m_fullText = text;
    applyFullText();
}

void DataGrid::applyFullText()
{
    // Dates kept as text are not searched, as no number or date column is.
    QList<int> textColumns;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->isTextColumn(c))
            textColumns << c;
    }
    // A search with no text column to search in matches no row, not every row.
    if (textColumns.isEmpty() && !m_fullText.trimmed().isEmpty()) {
        m_proxy->setRowMatcher([](int) { return false; });
        return;
    }
    m_proxy->setRowMatcher(core::allTextMatcher(*m_model, m_fullText, textColumns));
}

void DataGrid::setRedRows(GridModel::RowPredicate predicate)
{
    m_model->setRedRows(std::move(predicate));
}

int DataGrid::shownRowCount() const
{
    return m_proxy->rowCount();
}

int DataGrid::sourceRow(int shownRow) const
{
    return m_proxy->mapToSource(m_proxy->index(shownRow, 0)).row();
}

int DataGrid::currentSourceRow() const
{
    const QModelIndex i = m_view->currentIndex();
    // -1 when there is no current cell.
    return i.isValid() ? m_proxy->mapToSource(i).row() : -1;
}

void DataGrid::setCurrentSourceRow(int sourceRow)
{
    // A row outside the model, or one the proxy filters out, leaves the current cell unchanged.
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return;
    const QModelIndex i = m_proxy->mapFromSource(m_model->index(sourceRow, 0));
    if (i.isValid())
        m_view->setCurrentIndex(i);
}

bool DataGrid::hasSelection() const
{
    if (!m_view->selectionModel())
        return false;
    const qsizetype rows = m_view->selectionModel()->selectedRows().size();
    // Example: a plain click selects one row, but that row counts as a selection only if it was
    // chosen with Ctrl or Shift; two or more rows always count.
    return rows > 1 || (rows == 1 && m_view->chosenSelection());
}

void DataGrid::applyKeptWidths()
{
    for (const auto &w : std::as_const(m_widths)) {
        const int c = m_model->columnOf(w.first);
        if (c >= 0)
            m_view->setColumnWidth(c, w.second);
    }
}

void DataGrid::reapplyColumnState()
{
    // Every column is shown first, so columns hidden by the previous load do not carry over by
    // position.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setColumnHidden(c, false);
    m_view->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setColumnWidth(c, std::min(m_view->columnWidth(c) + 8, 300));
    for (const QString &f : std::as_const(m_hidden)) {
        const int c = m_model->columnOf(f);
        if (c >= 0)
            m_view->setColumnHidden(c, true);
    }
    applyKeptWidths();
    // Iterated over a copy because setColumnFilter calls recordFilter, which removes and appends
    // entries in m_filters.
    const auto filters = m_filters;
    for (const auto &f : filters)
        setColumnFilter(f.first, f.second);
    if (!m_fullText.trimmed().isEmpty())
        applyFullText();
    if (m_frozen)
        m_frozen->sync();
    // Called last, so its fitNumberColumns widens columns after hiding, kept widths and filters
    // are all in place.
    updateFooter();
}

} // namespace ui
