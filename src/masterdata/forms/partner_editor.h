#pragma once

#include "masterdata/forms/editor_support.h"
#include "masterdata/partner_store.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace masterdata::forms {

// Twldwbm1 "往来单位资料编辑": one partner. It opens in the mode of OpenMode: 1 a new
// partner (its category preset from DefaultGroupCode), 2 the partner Param1, 3 the
// partner Param1 to look at (增加 and 确定 disabled). 增加 starts a further partner in the
// category DefaultGroupCode named at opening, so that it shows in the list the editor
// was opened from. Each save leaves the saved code in RefreshKey. The code of a partner
// that records name is locked.
class Twldwbm1 : public QDialog
{
    Q_OBJECT

public:
    explicit Twldwbm1(db::Connection &conn, QWidget *parent = nullptr);

    EditorMode mode() const { return m_state.mode; }
    bool isNew() const { return m_state.isNew; }
    bool isModified() const { return m_state.modified; }
    QString categoryCode() const { return m_state.categoryCode; }

    // The box of a column (dwbm, dwjc, dwmc, lxr, dh, yb, dz, dq, sh, khh, skqx, ysksx, cz,
    // bz: QLineEdit; zz: QCheckBox).
    QWidget *box(const QString &column) const { return m_boxes.value(column.toLower()); }
    QLineEdit *edit(const QString &column) const;
    QToolButton *categoryButton() const { return m_categoryButton; }
    QCheckBox *inactiveBox() const { return m_inactive; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    bool save();

public Q_SLOTS:
    void addPartner();
    void confirm();
    void chooseCategory();
    // Leaving with typed values not yet saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    // Shows the region picker (Param1 set; Result1/Result2 read by the caller).
    virtual void runCategoryPicker();

private:
    void showPartner(const Partner &partner, const QString &categoryName);
    Partner typedPartner() const;
    // Reads the partner again after another workstation changed it, keeping what was typed.
    void reread();

    PartnerStore m_store;
    db::Connection &m_conn;
    EditorState m_state;
    Partner m_read;  // the partner as read or last saved
    QString m_listCategory;  // DefaultGroupCode at opening
    QHash<QString, QWidget *> m_boxes;
    QToolButton *m_categoryButton;
    QCheckBox *m_inactive;
    QPushButton *m_add;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace masterdata::forms
