/*
 * Edits one partner in a dialog whose mode comes from the shared OpenMode. The constructor builds
 * one line edit per entry of Fields and keys each in m_boxes by column; it then fills them either
 * from PartnerStore::newPartner or from the stored partner named by Param1. Each edit marks
 * m_state modified, and showPartner clears that flag after filling. save hands three callbacks to
 * saveEditorRow: store, take the saved code, and reread, which merges typed values into a fresh
 * copy. addPartner and reject both offer to save pending work first.
 */
#include "masterdata/forms/partner_editor.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/tree_master_windows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// One entry box: the column name, which keys m_boxes and the column-width lookup, and its label,
// kept as UTF-8 and converted with fromUtf8.
struct Field
{
    const char *column;
    const char *label;
};

// The boxes in Enter order.
const Field Fields[] = {
    {"dwbm", "单位编码"}, {"dwjc", "单位简称"}, {"dwmc", "单位名称"}, {"lxr", "联系人"},
    {"dh", "电话"},       {"yb", "邮编"},       {"dz", "地址"},       {"dq", "地区"},
    {"sh", "税号"},       {"khh", "开户行"},    {"skqx", "收款期限"}, {"ysksx", "受信额度"},
    {"cz", "传真"},       {"bz", "备注"},
};

} // namespace

// m_listCategory copies DefaultGroupCode at construction, so every partner started by 增加 lands in
// that category even if the shared value changes later.
Twldwbm1::Twldwbm1(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_store(conn)
    , m_conn(conn)
    , m_state(editorModeOf(core::shared().OpenMode))
    , m_listCategory(core::shared().DefaultGroupCode)
    , m_categoryButton(new QToolButton(this))
    , m_inactive(new QCheckBox(QStringLiteral("非使用中"), this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("往来单位资料编辑"));
    m_categoryButton->setText(QStringLiteral("..."));

    auto *grid = new QGridLayout;
    // The boxes collect here in Fields order, then 增加 is appended, so EnterChain moves focus
    // through them in that order and ends on 增加.
    QWidgetList chain;
    int row = 0;
    for (const Field &f : Fields) {
        const QString column = QString::fromLatin1(f.column);
        auto *e = new QLineEdit(this);
        m_boxes.insert(column, e);
        chain << e;
        grid->addWidget(new QLabel(QString::fromUtf8(f.label), this), row, 0);
        // This box shows the category name; the code lives in m_state.categoryCode, which
        // showPartner sets and typedPartner reads instead of this text.
        if (column == QLatin1String("dq")) {
            // The category is chosen through the region picker only.
            e->setReadOnly(true);
            auto *w = new QWidget(this);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e, 1);
            h->addWidget(m_categoryButton);
            grid->addWidget(w, row, 1);
        } else if (column == QLatin1String("skqx") || column == QLatin1String("ysksx")) {
            // 收款期限 allows 4 characters of optionally signed digits; 受信额度 allows 9, with at most
            // two decimals: "-12.50" is accepted, and a third decimal in "12.345" is refused.
            const bool term = column == QLatin1String("skqx");
            e->setMaxLength(term ? 4 : 9);
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(term ? QStringLiteral("-?\\d*")
                                        : QStringLiteral("-?\\d*(\\.\\d{0,2})?")),
                e));
            auto *w = new QWidget(this);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e, 1);
            h->addWidget(new QLabel(term ? QStringLiteral("天") : QStringLiteral("元"), this));
            grid->addWidget(w, row, 1);
            // An emptied box stands for 0.
            connect(e, &QLineEdit::editingFinished, e, [e] {
                if (e->text().trimmed().isEmpty())
                    e->setText(QStringLiteral("0"));
            });
        } else {
            // Other columns take their length limit from the wldwbm column width; a width of 0 or
            // less leaves the box unlimited.
            const int width = columnWidth(QStringLiteral("wldwbm"), column);
            if (width > 0)
                e->setMaxLength(width);
            grid->addWidget(e, row, 1);
        }
        // showPartner resets modified to false after its setText calls, so filling the boxes does
        // not count as a change.
        connect(e, &QLineEdit::textChanged, this, [this] { m_state.markModified(); });
        ++row;
    }
    grid->addWidget(m_inactive, row, 1);
    // The flag sits in m_boxes with the line edits so box("zz") finds it; edit("zz") yields null
    // because the cast to QLineEdit fails.
    m_boxes.insert(QStringLiteral("zz"), m_inactive);
    connect(m_inactive, &QCheckBox::toggled, this, [this] { m_state.markModified(); });
    chain << m_add;
    new EnterChain(chain, this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_add, m_ok, m_cancel}) {
        // With auto-default off, no button takes Enter as the dialog default, so EnterChain alone
        // decides where Enter goes.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_categoryButton, &QToolButton::clicked, this, &Twldwbm1::chooseCategory);
    connect(m_add, &QPushButton::clicked, this, &Twldwbm1::addPartner);
    connect(m_ok, &QPushButton::clicked, this, &Twldwbm1::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A db::DbError here leaves the mode unchanged, with the boxes partly or entirely unfilled.
    try {
        if (m_state.mode == EditorMode::Add) {
            QString categoryName;
            const Partner p = m_store.newPartner(m_listCategory, &categoryName);
            m_state.isNew = true;
            showPartner(p, categoryName);
        } else {
            m_state.oldCode = core::shared().Param1;
            const std::optional<Partner> p = m_store.read(m_state.oldCode);
            if (p) {
                m_read = *p;
                showPartner(*p, m_store.categoryName(p->dq));
                // The code box is disabled while the store reports the old code as in use, so a
                // referenced code cannot be retyped.
                edit(QStringLiteral("dwbm"))->setEnabled(!m_store.isInUse(m_state.oldCode));
            } else {
                // Nothing to edit: the boxes stay empty and nothing can be saved.
                m_state.mode = EditorMode::View;
            }
        }
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // View mode, either requested or forced by a missing partner, disables both buttons that could
    // save.
    if (m_state.mode == EditorMode::View) {
        m_add->setEnabled(false);
        m_ok->setEnabled(false);
    }
}

// Returns null for zz and for any column without a box.
QLineEdit *Twldwbm1::edit(const QString &column) const
{
    return qobject_cast<QLineEdit *>(box(column));
}

void Twldwbm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edit(QStringLiteral("dwmc"))->setFocus();
}

// The loading flag brackets the fills; modified is cleared last, because each setText fires
// textChanged.
void Twldwbm1::showPartner(const Partner &p, const QString &categoryName)
{
    m_state.loading = true;
    const QList<QPair<QString, QString>> texts{
        {QStringLiteral("dwbm"), p.dwbm}, {QStringLiteral("dwjc"), p.dwjc},
        {QStringLiteral("dwmc"), p.dwmc}, {QStringLiteral("lxr"), p.lxr},
        {QStringLiteral("dh"), p.dh},     {QStringLiteral("yb"), p.yb},
        {QStringLiteral("dz"), p.dz},     {QStringLiteral("dq"), categoryName},
        {QStringLiteral("sh"), p.sh},     {QStringLiteral("khh"), p.khh},
        {QStringLiteral("skqx"), p.skqx}, {QStringLiteral("ysksx"), p.ysksx},
        {QStringLiteral("cz"), p.cz},     {QStringLiteral("bz"), p.bz},
    };
    for (const auto &t : texts)
        edit(t.first)->setText(t.second);
    m_inactive->setChecked(p.zz);
    m_state.categoryCode = p.dq;
    m_state.loading = false;
    m_state.modified = false;
}

// Builds the partner from the boxes, except dq, which comes from m_state.categoryCode rather than
// the shown name.
Partner Twldwbm1::typedPartner() const
{
    Partner p;
    p.dwbm = edit(QStringLiteral("dwbm"))->text();
    p.dwjc = edit(QStringLiteral("dwjc"))->text();
    p.dwmc = edit(QStringLiteral("dwmc"))->text();
    p.lxr = edit(QStringLiteral("lxr"))->text();
    p.dh = edit(QStringLiteral("dh"))->text();
    p.yb = edit(QStringLiteral("yb"))->text();
    p.dz = edit(QStringLiteral("dz"))->text();
    p.dq = m_state.categoryCode;
    p.sh = edit(QStringLiteral("sh"))->text();
    p.khh = edit(QStringLiteral("khh"))->text();
    p.skqx = edit(QStringLiteral("skqx"))->text();
    p.ysksx = edit(QStringLiteral("ysksx"))->text();
    p.cz = edit(QStringLiteral("cz"))->text();
    p.bz = edit(QStringLiteral("bz"))->text();
    p.zz = m_inactive->isChecked();
    return p;
}

void Twldwbm1::chooseCategory()
{
    QLineEdit *categoryBox = edit(QStringLiteral("dq"));
    // pickCategory gets the read-only box, the code to update and a callback that shows the
    // picker; modified is set only when it reports a choice.
    if (pickCategory(categoryBox, m_state.categoryCode, [this] { runCategoryPicker(); }))
        m_state.modified = true;
}

// Tdqbmcx runs modally; its choice comes back through shared state that pickCategory reads.
void Twldwbm1::runCategoryPicker()
{
    Tdqbmcx picker(m_conn, this);
    picker.exec();
}

bool Twldwbm1::save()
{
    // The store compares against m_read, the partner as last read or saved.
    return saveEditorRow(
        m_state, m_boxes,
        [this] { return m_store.save(m_state.mode, typedPartner(), m_read); },
        [this](const QString &code) {
            // On success the code box shows the code actually saved, and m_read becomes the typed
            // partner, the new baseline for the next save.
            edit(QStringLiteral("dwbm"))->setText(code);
            m_read = typedPartner();
        },
        [this] { reread(); });
}

void Twldwbm1::reread()
{
    // keepTypedChanges keeps the fields typed since m_read and takes everything else from fresh;
    // m_read then becomes fresh so the next save compares against it, and modified stays set
    // because the screen differs from the store.
    rereadEditorRow([this] { return m_store.read(m_state.oldCode); },
                    [this](const Partner &fresh) {
                        const Partner shown =
                            PartnerStore::keepTypedChanges(m_read, typedPartner(), fresh);
                        showPartner(shown, m_store.categoryName(shown.dq));
                        m_read = fresh;
                        m_state.modified = true;
                    });
}

void Twldwbm1::addPartner()
{
    // Unsaved typing is saved first; a failed save keeps the current partner on screen.
    if (m_state.pending() && !save())
        return;
    try {
        // The further partners of one opening go where the first went: into the category
        // of the list (or the picker's) that opened the editor.
        QString categoryName;
        const Partner p = m_store.newPartner(m_listCategory, &categoryName);
        m_state.beginNew();
        showPartner(p, categoryName);
        // A new partner's code is not in use yet, so the box is enabled again even if the previous
        // partner had locked it.
        edit(QStringLiteral("dwbm"))->setEnabled(true);
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    edit(QStringLiteral("dwmc"))->setFocus();
}

void Twldwbm1::confirm()
{
    // confirmEditor gets whether anything is pending and a way to save.
    confirmEditor(*this, m_state.pending(), [this] { return save(); });
}

void Twldwbm1::reject()
{
    // MayLeave decides from modified and may call save; the dialog closes only when it agrees.
    if (core::MayLeave(m_state.modified, [this] { return save(); }))
        QDialog::reject();
}

JXC_REGISTER_WINDOW(Twldwbm1, showModal<Twldwbm1>)

} // namespace masterdata::forms
