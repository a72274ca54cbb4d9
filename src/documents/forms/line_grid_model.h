#pragma once

#include "documents/document_model.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace documents::forms {

// The message of a number typed into a cell that its column cannot hold.
inline const QString CellNumberTooLargeMessage = QStringLiteral("数值太大，请重新输入。");

// One column of a document's line grid. Fields are the lower-case line columns (spbm, ph,
// scrq, sl, dj, je, zk, ...), the goods cache's describing columns (spmc, spgg, spxh, spcd,
// jbdw) or a column kept in DocumentLine::extra. The windows list their columns by the
// leading members; each one left out takes the value given here.
struct LineColumn
{
    QString field;
    QString caption;
    bool editable = false;
    QString format = {};  // number pattern of the cells ("0.00"); empty: as stored
    QString footer = {};  // number pattern of the footer sum; empty: no sum
    int width = 80;
    QString footerLabel = {};  // a fixed footer text ("合计") in place of a sum
    // With a label: the footer reads the label and the sum of this field in the `footer`
    // pattern (the amount a document posts, shown in its first column so that it is
    // never scrolled out of sight).
    QString footerTotal = {};
};

// The lines of the document a window shows, as a table. The model works on the window's
// Document (lines and goods cache); it never computes amounts itself: edited number cells
// go through the cell rules of the document layer. The footer sums are over every line.
class LineGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // How a typed number is stored in a line; false when the text is no number.
    using CellRule = bool (*)(DocumentLine &line, const QString &text, const QString &fmt);

    LineGridModel(Document &doc, QObject *parent = nullptr);

    void setColumns(const QVector<LineColumn> &columns);
    const QVector<LineColumn> &columns() const { return m_columns; }
    const LineColumn &column(int c) const { return m_columns[c]; }
    int columnOf(const QString &field) const;

    void setPriceFormat(const QString &format) { m_priceFormat = format; }
    QString priceFormat() const { return m_priceFormat; }
    // The rule of an editable number column (sl, dj, zk, sll have the goods-line rules).
    void setCellRule(const QString &field, CellRule rule);
    // Which lines are blank rows of the form (shown empty, left out of the sums): by
    // default those without goods; a window whose lines are no goods lines says its own.
    using BlankTest = bool (*)(const DocumentLine &line);
    void setBlankTest(BlankTest test) { m_blank = test; }
    bool isBlankLine(const DocumentLine &line) const { return m_blank(line); }
    BlankTest blankTest() const { return m_blank; }
    // The column holding a line's code: the goods code "spbm", or the item code "bm" of
    // item lines. Its cell takes a code only through Enter or a picker.
    void setCodeField(const QString &field) { m_codeField = field.toLower(); }
    QString codeField() const { return m_codeField; }
    // Whether cells can be edited at all (new documents only).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // The document's lines were replaced or changed as a whole.
    void reload();
    // One line changed (its goods, cost, amounts).
    void lineChanged(int row);
    // Appends blank lines until `count` blank lines follow the last line with goods.
    void padBlankLines(int count);
    // Appends `count` blank lines.
    void appendBlankLines(int count);

    QString footerText(int column) const;

    // The columns `shown` and after them, under their own names, every other column of a
    // goods line (yyid, yyhh, cbjj, kpje, ...): what a print template can name.
    static QVector<LineColumn> withEveryLineColumn(const QVector<LineColumn> &shown);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The stored value of `field` on `line` (goods columns from the cache).
    QVariant value(const DocumentLine &line, const QString &field) const;

Q_SIGNALS:
    void linesChanged();
    // A typed text the cell could not take (no number, or beyond the column); `text` as
    // typed.
    void cellRefused(int row, int column, const QString &text);
    // A typed cell was accepted and stored in line `row` (field lower-case).
    void cellEdited(int row, const QString &field);

private:
    Document &m_doc;
    QVector<LineColumn> m_columns;
    QHash<QString, CellRule> m_rules;
    QString m_priceFormat = QStringLiteral("0.##");
    QString m_codeField = QStringLiteral("spbm");
    bool m_editable = true;
    BlankTest m_blank = [](const DocumentLine &line) { return line.isBlank(); };
};

} // namespace documents::forms
