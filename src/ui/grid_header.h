#pragma once

#include <QHeaderView>
#include <QVector>

class QLineEdit;

namespace ui {

// Column titles with a filter row under them: one text box per column, kept under its
// title as columns are resized, moved, hidden or scrolled.
class GridHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeader(QWidget *parent = nullptr);

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return m_filterRow; }
    // The text box of a column (logical index); nullptr when there is none.
    QLineEdit *filterEditor(int logicalIndex) const;
    void setFilterText(int logicalIndex, const QString &text);

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel *model) override;
    // Puts the text boxes under their titles again (after a scroll of the grid).
    void placeEditors();

Q_SIGNALS:
    void filterChanged(int logicalIndex, const QString &text);

protected:
    // Enter in a filter box applies its filter and goes no further: the window under the
    // grid never takes it for Enter on the current row.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void rebuildEditors();
    int editorHeight() const;

    QVector<QLineEdit *> m_editors;
    bool m_filterRow = false;
};

} // namespace ui
