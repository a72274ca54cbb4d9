#pragma once

#include "ui/report_template.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ui {

// Edits the free-text bands of a template (title, page header, summary, page footer):
// each band's height and its texts with place, size, font, alignment and frame. The
// names a text may use (variables, fields, built-ins) are offered for insertion.
class ReportBandEditor : public QWidget
{
    Q_OBJECT

public:
    enum Band { Title, PageHeader, Summary, PageFooter };

    ReportBandEditor(ReportTemplate *tpl, const QStringList &names, QWidget *parent = nullptr);

    // Shows the template's bands again (after the template was replaced).
    void reload();
    void selectBand(Band band);
    void selectItem(int index);
    int currentItem() const;
    ReportBand &band(Band b) const;

    // Adds a text to the current band and selects it.
    void addItem(const QString &text);
    void removeCurrentItem();

Q_SIGNALS:
    void changed();

private:
    void showItems();
    void showItem();
    void storeItem();
    void storeBandHeight();

    ReportTemplate *m_tpl;
    bool m_loading = false;
    QComboBox *m_band;
    QDoubleSpinBox *m_bandHeight;
    QListWidget *m_items;
    QPushButton *m_add;
    QPushButton *m_remove;
    QWidget *m_itemBox;
    QLineEdit *m_text;
    QComboBox *m_names;
    QDoubleSpinBox *m_x;
    QDoubleSpinBox *m_y;
    QDoubleSpinBox *m_width;
    QDoubleSpinBox *m_height;
    QFontComboBox *m_family;
    QDoubleSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QComboBox *m_align;
    QCheckBox *m_frame;
};

// Spin box for millimetres used by the designer's editors.
QDoubleSpinBox *makeMmSpin(QWidget *parent, double max = 500);

} // namespace ui
