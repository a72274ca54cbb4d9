#pragma once

#include "ui/report_template.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QTableWidget;

namespace ui {

// Edits the detail band's columns: field, title, width, alignment, number pattern and
// whether the column is summed; columns are added from the dataset's fields, removed
// and moved.
class ReportColumnEditor : public QWidget
{
    Q_OBJECT

public:
    ReportColumnEditor(ReportTemplate *tpl, const QStringList &fields,
                       const QStringList &captions, QWidget *parent = nullptr);

    void reload();
    QTableWidget *table() const { return m_table; }

    void addColumn(const QString &field);
    void removeColumn(int row);
    void moveColumn(int row, int delta);

Q_SIGNALS:
    void changed();

private:
    void store();

    ReportTemplate *m_tpl;
    QStringList m_fields;
    QStringList m_captions;
    QTableWidget *m_table;
    QComboBox *m_fieldChoice;
    bool m_loading = false;
};

} // namespace ui
