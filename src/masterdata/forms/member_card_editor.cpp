/*
 * A dialog that edits one member card through MemberCardStore. The constructor takes its mode from
 * the shared OpenMode. In Add it shows a new card dated on the shared business date. Otherwise it
 * reads the card of number into m_read, and enables the number box only while the store says the
 * card is not in use. m_loading guards every programmatic fill so that only the operator's edits
 * set m_modified. save switches to Edit on the code the store returns, and 增加 can start another
 * new card in the same dialog.
 */
#include "masterdata/forms/member_card_editor.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "ui/date_box.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/master_defs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

Thyk1::Thyk1(db::Connection &conn, const QString &number, QWidget *parent)
    : QDialog(parent)
    , m_store(conn)
    , m_mode(core::shared().OpenMode == int(EditorMode::Add) ? EditorMode::Add : EditorMode::Edit)
    , m_kh(new QLineEdit(this))
    , m_fkrq(new ui::DateBox(this))
    , m_yxrq(new ui::DateBox(this))
    , m_xm(new QLineEdit(this))
    , m_zjhm(new QLineEdit(this))
    , m_dh(new QLineEdit(this))
    , m_zz(new QLineEdit(this))
    , m_bz(new QLineEdit(this))
    , m_sybz(new QCheckBox(QStringLiteral("停用"), this))
    , m_scrq(new QLineEdit(this))
    , m_scje(new QLineEdit(this))
    , m_ljje(new QLineEdit(this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("会员卡资料编辑"));
    // Each text box is named by its column of table hyk. A positive column width limits its
    // length, and m_boxes, later handed to showRefusal, maps the column to the box.
    const struct
    {
        QLineEdit *box;
        const char *column;
    } texts[] = {{m_kh, "kh"}, {m_xm, "xm"}, {m_zjhm, "zjhm"}, {m_dh, "dh"}, {m_zz, "zz"},
                 {m_bz, "bz"}};
    for (const auto &t : texts) {
        const int width = columnWidth(QStringLiteral("hyk"), QString::fromLatin1(t.column));
        if (width > 0)
            t.box->setMaxLength(width);
        m_boxes.insert(QString::fromLatin1(t.column), t.box);
        connect(t.box, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                m_modified = true;
        });
    }
    m_boxes.insert(QStringLiteral("fkrq"), m_fkrq);
    m_boxes.insert(QStringLiteral("yxrq"), m_yxrq);
    for (ui::DateBox *d : {m_fkrq, m_yxrq}) {
        connect(d, &ui::DateBox::valueEdited, this, [this] {
            if (!m_loading)
                m_modified = true;
        });
    }
    connect(m_sybz, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    // Last-consumption and total fields are display only; typedCard does not read them.
    for (QLineEdit *e : {m_scrq, m_scje, m_ljje}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("卡号*"), m_kh);
    form->addRow(QStringLiteral("发卡日期*"), m_fkrq);
    form->addRow(QStringLiteral("有效日期*"), m_yxrq);
    form->addRow(QStringLiteral("姓名*"), m_xm);
    form->addRow(QStringLiteral("证件号码*"), m_zjhm);
    form->addRow(QStringLiteral("电话"), m_dh);
    form->addRow(QStringLiteral("地址"), m_zz);
    form->addRow(QStringLiteral("备注"), m_bz);
    form->addRow(QString(), m_sybz);
    form->addRow(QStringLiteral("上次消费日期"), m_scrq);
    form->addRow(QStringLiteral("上次消费金额"), m_scje);
    form->addRow(QStringLiteral("累计消费金额"), m_ljje);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_ok, m_cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    new EnterChain({m_kh, m_fkrq, m_yxrq, m_xm, m_zjhm, m_dh, m_zz, m_bz, m_add}, this);

    connect(m_add, &QPushButton::clicked, this, &Thyk1::addCard);
    connect(m_ok, &QPushButton::clicked, this, &Thyk1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    try {
        if (m_mode == EditorMode::Add) {
            startNewCard();
        } else {
            m_oldNumber = number;
            const std::optional<MemberCard> card = m_store.read(number);
            // A number with no card shows an empty card, and that empty card also becomes m_read.
            m_read = card ? *card : MemberCard();
            showCard(m_read);
            m_kh->setEnabled(!m_store.isInUse(number));
        }
    } catch (const db::DbError &e) {
        showDbError(e);
    }
}

void Thyk1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_kh->setFocus();
}

// Also run by 增加 after a save: resetting the mode, m_isNew and m_oldNumber makes the next save an
// addition.
void Thyk1::startNewCard()
{
    m_mode = EditorMode::Add;
    m_isNew = true;
    m_oldNumber.clear();
    showCard(newMemberCard(core::shared().BusinessDate));
    m_kh->setEnabled(true);
}

void Thyk1::showCard(const MemberCard &card)
{
    // m_loading covers the whole fill so the boxes' change signals leave m_modified alone.
    // m_modified is then cleared.
    m_loading = true;
    m_kh->setText(card.kh);
    m_fkrq->setValue(card.fkrq);
    m_yxrq->setValue(card.yxrq);
    m_xm->setText(card.xm);
    m_zjhm->setText(card.zjhm);
    m_dh->setText(card.dh);
    m_zz->setText(card.zz);
    m_bz->setText(card.bz);
    m_sybz->setChecked(card.sybz);
    // An invalid last date shows an empty box.
    m_scrq->setText(card.scrq.isValid() ? core::formatShortDate(card.scrq) : QString());
    m_scje->setText(core::formatNumber(card.scje, core::FormatAmount));
    m_ljje->setText(core::formatNumber(card.ljje, core::FormatAmount));
    m_loading = false;
    m_modified = false;
}

MemberCard Thyk1::typedCard() const
{
    MemberCard c;
    c.kh = m_kh->text();
    c.fkrq = m_fkrq->value();
    c.yxrq = m_yxrq->value();
    c.xm = m_xm->text();
    c.zjhm = m_zjhm->text();
    c.dh = m_dh->text();
    c.zz = m_zz->text();
    c.bz = m_bz->text();
    c.sybz = m_sybz->isChecked();
    return c;
}

// A refusal is shown on its box and changes nothing else. When notWritten, which is handed reread,
// reports no write, false is returned. On success the number box gets the returned code without
// marking a change, and the typed card becomes the new m_read.
bool Thyk1::save()
{
    try {
        const MemberCardStore::SaveResult r = m_store.save(m_mode, typedCard(), m_read);
        if (r.refusal) {
            showRefusal(*r.refusal, m_boxes);
            return false;
        }
        if (notWritten(r.written, [this] { reread(); }))
            return false;
        m_mode = EditorMode::Edit;
        m_isNew = false;
        m_oldNumber = r.code;
        m_savedNumber = r.code;
        m_loading = true;
        m_kh->setText(r.code);
        m_loading = false;
        m_modified = false;
        m_read = typedCard();
        return true;
    } catch (const db::DbError &e) {
        showDbError(e);
        return false;
    }
}

// The shown card is built by keepTypedChanges from the old read, the typed card and the fresh row.
// fresh then becomes m_read, and the editor counts as modified, so leaving still asks.
void Thyk1::reread()
{
    rereadEditorRow([this] { return m_store.read(m_oldNumber); },
                    [this](const MemberCard &fresh) {
                        showCard(MemberCardStore::keepTypedChanges(m_read, typedCard(), fresh));
                        m_read = fresh;
                        m_modified = true;
                    });
}

// A new card is saved even when untouched. A failed save keeps the current card on screen.
void Thyk1::addCard()
{
    if ((m_isNew || m_modified) && !save())
        return;
    startNewCard();
    m_kh->setFocus();
}

void Thyk1::reject()
{
    if (core::MayLeave(m_modified, [this] { return save(); }))
        QDialog::reject();
}

// An existing, unchanged card closes at once without writing. A new card is always saved first.
void Thyk1::confirm()
{
    if (!m_isNew && !m_modified) {
        accept();
        return;
    }
    if (save())
        accept();
}

} // namespace masterdata::forms
