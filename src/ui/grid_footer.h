#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

class QTableView;

namespace ui {

// The footer line of a grid: one text per column, drawn under the column it belongs to.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit GridFooter(QTableView *view, QWidget *parent = nullptr);

    // Texts by logical column, with their alignment (numbers right, words left).
    void setTexts(const QStringList &texts, const QVector<Qt::Alignment> &alignments);
    QString text(int logicalIndex) const { return m_texts.value(logicalIndex); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *m_view;
    QStringList m_texts;
    QVector<Qt::Alignment> m_alignments;
};

} // namespace ui
