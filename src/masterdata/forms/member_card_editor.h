#pragma once

#include "masterdata/member_cards.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ui {
class DateBox;
}

namespace masterdata::forms {


// Thyk1 "会员卡资料编辑": one member card, opened by the card list in the mode of
// OpenMode (1 a new card issued on the business date, 2 the card `number`). The card
// number is typed; it can be changed while no document names the card.
class Thyk1 : public QDialog
{
    Q_OBJECT

public:
    Thyk1(db::Connection &conn, const QString &number, QWidget *parent = nullptr);

    EditorMode mode() const { return m_mode; }
    bool isNew() const { return m_isNew; }
    bool isModified() const { return m_modified; }
    QString savedNumber() const { return m_savedNumber; }

    QLineEdit *numberBox() const { return m_kh; }
    ui::DateBox *issueBox() const { return m_fkrq; }
    ui::DateBox *validBox() const { return m_yxrq; }
    QLineEdit *nameBox() const { return m_xm; }
    QLineEdit *idBox() const { return m_zjhm; }
    QLineEdit *phoneBox() const { return m_dh; }
    QLineEdit *addressBox() const { return m_zz; }
    QLineEdit *noteBox() const { return m_bz; }
    QCheckBox *disabledBox() const { return m_sybz; }
    QLineEdit *lastDateBox() const { return m_scrq; }
    QLineEdit *lastAmountBox() const { return m_scje; }
    QLineEdit *totalBox() const { return m_ljje; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *okButton() const { return m_ok; }

    bool save();

public Q_SLOTS:
    void addCard();
    void confirm();
    // Leaving with typed values not yet saved asks first (core::MayLeave).
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCard(const MemberCard &card);
    MemberCard typedCard() const;
    // Reads the card again after another workstation changed it, keeping what was typed.
    void reread();
    void startNewCard();

    MemberCardStore m_store;
    EditorMode m_mode;
    QString m_oldNumber;
    MemberCard m_read;  // the card as read or last saved
    QString m_savedNumber;
    bool m_isNew = false;
    bool m_modified = false;
    bool m_loading = false;

    QLineEdit *m_kh;
    ui::DateBox *m_fkrq;
    ui::DateBox *m_yxrq;
    QLineEdit *m_xm;
    QLineEdit *m_zjhm;
    QLineEdit *m_dh;
    QLineEdit *m_zz;
    QLineEdit *m_bz;
    QCheckBox *m_sybz;
    QLineEdit *m_scrq;
    QLineEdit *m_scje;
    QLineEdit *m_ljje;
    QPushButton *m_add;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QHash<QString, QWidget *> m_boxes;
};

} // namespace masterdata::forms
