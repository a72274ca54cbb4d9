#pragma once

#include "masterdata/flat_master_store.h"

#include <QDialog>
#include <QHash>

class QPushButton;

namespace ui {
class EnterChain;
}

namespace masterdata::forms {


// The editor of a flat-coded master, configured by its definition. It opens in the mode
// of OpenMode (1 add, 2 edit the row `code`), checks in the master's order and saves on
// 确定 or 增加; 取消 and closing drop what was not saved. A new row starts with the
// master's next code; a code can be changed while no other record names it.
class FlatEditor : public QDialog
{
    Q_OBJECT

public:
    FlatEditor(db::Connection &conn, const FlatMasterDef &def, const QString &code,
               QWidget *parent = nullptr);

    EditorMode mode() const { return m_mode; }
    bool isNew() const { return m_isNew; }
    bool isModified() const { return m_modified; }
    // The code last saved ('' when nothing was saved).
    QString savedCode() const { return m_savedCode; }

    // The box of a column (a QLineEdit, DateBox or QCheckBox).
    QWidget *box(const QString &column) const { return m_boxes.value(column.toLower()); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Saves a new or modified row; true on success.
    bool save();

public Q_SLOTS:
    void addRow();
    void confirm();
    // Leaving with typed values not yet saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startNewRow();
    void showRecord(const MasterRecord &record);
    MasterRecord typedRecord() const;
    // Reads the row again after another workstation changed it, keeping what was typed.
    void reread();
    void focusStart(bool afterAdd);

    FlatMasterStore m_store;
    const FlatMasterDef &m_def;
    EditorMode m_mode;
    QString m_oldCode;
    MasterRecord m_read;  // the row as read or last saved
    QString m_savedCode;
    bool m_isNew = false;
    bool m_modified = false;
    bool m_loading = false;
    QHash<QString, QWidget *> m_boxes;
    QPushButton *m_add;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    ui::EnterChain *m_enter;
};

} // namespace masterdata::forms
