/*
 * The member card list (Thyk) and its query dialog (Thyk2). Thyk shows the rows of m_statement in
 * a grid: the full list on every showing, or the statement Thyk2 builds from a card number and
 * name. Adding and editing set the shared OpenMode and run Thyk1 modally, then read the grid
 * again. Clearing consumption and toggling the disabled flag write through MemberCardStore against
 * the card as the grid shows it. Printing hands the shown rows to the print form keyed hyk.
 */
#include "masterdata/forms/member_card_list.h"

#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/forms/member_card_editor.h"
#include "masterdata/master_texts.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

namespace {

// Kept for the whole run: the query dialog opens with the number and name it held when it last
// closed.
QString &keptNumber()
{
    static QString text;
    return text;
}

QString &keptName()
{
    static QString text;
    return text;
}

const QList<GridColumn> &cardColumns()
{
    using T = GridColumn::Type;
    static const QList<GridColumn> columns{
        {QStringLiteral("kh"), QStringLiteral("卡号"), T::Plain},
        {QStringLiteral("fkrq"), QStringLiteral("发卡日期"), T::Date},
        {QStringLiteral("yxrq"), QStringLiteral("有效日期"), T::Date},
        {QStringLiteral("xm"), QStringLiteral("姓名"), T::Plain},
        {QStringLiteral("zjhm"), QStringLiteral("证件号码"), T::Plain},
        {QStringLiteral("dh"), QStringLiteral("电话"), T::Plain},
        {QStringLiteral("zz"), QStringLiteral("住址"), T::Plain},
        {QStringLiteral("bz"), QStringLiteral("备注"), T::Plain},
        {QStringLiteral("sybz"), QStringLiteral("停用"), T::Flag},
        {QStringLiteral("scrq"), QStringLiteral("上次消费日期"), T::Date},
        {QStringLiteral("scje"), QStringLiteral("上次消费金额"), T::Amount},
        {QStringLiteral("ljje"), QStringLiteral("累计金额"), T::Amount},
    };
    return columns;
}

} // namespace

Thyk2::Thyk2(QWidget *parent)
    : QDialog(parent)
    , m_number(new QLineEdit(keptNumber(), this))
    , m_name(new QLineEdit(keptName(), this))
{
    setWindowTitle(QStringLiteral("查询条件"));
    m_number->setMaxLength(20);
    m_name->setMaxLength(60);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("卡号"), m_number);
    form->addRow(QStringLiteral("姓名"), m_name);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    new EnterChain({m_number, m_name, ok}, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BoundStatement Thyk2::statement() const
{
    return memberCardQuery(m_number->text(), m_name->text());
}

// done runs on accept and reject alike, so the texts are kept even when the query is cancelled.
void Thyk2::done(int r)
{
    keptNumber() = m_number->text();
    keptName() = m_name->text();
    QDialog::done(r);
}

Thyk::Thyk(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_store(conn)
    , m_statement{memberCardListSql(), {}}
    , m_grid(new ui::DataGrid(this))
{
    setWindowTitle(QStringLiteral("会员卡管理"));
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses in the view pass through eventFilter, so Enter opens the editor instead of
    // reaching the view.
    m_grid->view()->installEventFilter(this);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Thyk::editCard);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QList<QPair<QString, void (Thyk::*)()>> actions{
        {QStringLiteral("查询"), &Thyk::query},
        {QStringLiteral("增加"), &Thyk::addCard},
        {QStringLiteral("修改"), &Thyk::editCard},
        {QStringLiteral("删除"), &Thyk::deleteCard},
        {QStringLiteral("清除消费"), &Thyk::clearConsumption},
        {QStringLiteral("停用"), &Thyk::toggleDisabled},
        {QStringLiteral("打印预览"), &Thyk::printPreview},
    };
    // Every action here has a slot. 返回, added after the loop, accepts the dialog.
    for (const auto &a : actions) {
        auto *b = new QPushButton(a.first, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, a.second);
        buttons->addWidget(b);
        m_buttons << b;
    }
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(back);
    m_buttons << back;

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 460);
}

QPushButton *Thyk::button(const QString &text) const
{
    for (QPushButton *b : m_buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Each showing drops any query set earlier and lists all cards again.
void Thyk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_statement = {memberCardListSql(), {}};
    reload();
    m_grid->view()->setFocus();
}

bool Thyk::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and keypad Enter both open the editor on the current row. The event is consumed
        // so the view does not also handle it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editCard();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString Thyk::currentNumber() const
{
    const int row = m_grid->currentSourceRow();
    // '' when no row is current.
    return row < 0 ? QString() : m_grid->gridModel()->value(row, QStringLiteral("kh")).toString();
}

// After a load, locateRow puts the cursor on the row whose kh is number. A database error is shown
// and locating is skipped.
void Thyk::reload(const QString &number)
{
    try {
        loadGridRows(*m_grid, m_conn, m_statement, cardColumns());
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    locateRow(*m_grid, QStringLiteral("kh"), number);
}

void Thyk::setStatement(const BoundStatement &statement)
{
    m_statement = statement;
    reload();
}

void Thyk::query()
{
    Thyk2 dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        setStatement(dialog.statement());
}

// OpenMode is set before Thyk1 is built because its constructor reads it. However the editor
// closes, the grid is read again, and the cursor goes to the number the editor last saved, else to
// the one it was opened with. For example, opened on card A and saved as B, the cursor goes to B.
void Thyk::openEditor(EditorMode mode, const QString &number)
{
    core::shared().OpenMode = int(mode);
    Thyk1 editor(m_conn, number, this);
    editor.exec();
    reload(editor.savedNumber().isEmpty() ? number : editor.savedNumber());
}

void Thyk::addCard()
{
    openEditor(EditorMode::Add, currentNumber());
}

void Thyk::editCard()
{
    const QString number = currentNumber();
    // Needs a shown row with a number. deleteCard and writeShown use the same check.
    if (m_grid->shownRowCount() == 0 || number.isEmpty())
        return;
    openEditor(EditorMode::Edit, number);
}

void Thyk::deleteCard()
{
    const QString number = currentNumber();
    if (m_grid->shownRowCount() == 0 || number.isEmpty())
        return;
    if (!core::Confirm(texts::ConfirmDelete))
        return;
    try {
        // false from remove means records name the card: the InUse message is shown and the grid
        // is kept. After a delete the grid is read with no number to locate.
        if (!m_store.remove(number)) {
            core::ShowInfo(texts::InUse);
            return;
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    reload();
}

// Only the number, disabled flag and consumption fields are taken from the grid row; the other
// fields keep their defaults. The flag counts as set when the grid's sybz text is not empty.
MemberCard Thyk::shownCard() const
{
    const int row = m_grid->currentSourceRow();
    const ui::GridModel *model = m_grid->gridModel();
    const auto value = [&](const char *field) {
        return model->value(row, QString::fromLatin1(field));
    };
    MemberCard shown;
    shown.kh = currentNumber();
    shown.sybz = !value("sybz").toString().isEmpty();
    shown.scrq = value("scrq").toDate();
    shown.scje = value("scje").toDouble();
    shown.ljje = value("ljje").toDouble();
    return shown;
}

void Thyk::writeShown(const std::function<core::RowWrite(const MemberCard &)> &write)
{
    const QString number = currentNumber();
    if (m_grid->shownRowCount() == 0 || number.isEmpty())
        return;
    // Written on the condition that the card still is as the list shows it: a change made
    // meanwhile at another workstation is told as the editors tell it, and the list is read
    // again when the operator wants it.
    core::RowWrite written = core::RowWrite::Written;
    try {
        written = write(shownCard());
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    // When notWritten reports no write, any reload is left to it and the callback it was given.
    // Otherwise the list is read again on the same card.
    if (notWritten(written, [this, number] { reload(number); }))
        return;
    reload(number);
}

void Thyk::clearConsumption()
{
    writeShown([this](const MemberCard &shown) { return m_store.clearConsumption(shown); });
}

void Thyk::toggleDisabled()
{
    // The flag flips from what the operator sees.
    writeShown(
        [this](const MemberCard &shown) { return m_store.setDisabled(shown, !shown.sybz); });
}

void Thyk::printPreview()
{
    if (m_grid->shownRowCount() == 0)
        return;
    // The form key and a variable count of zero go into the shared state before Tprintform is
    // built. Its data set is the grid's model of shown rows.
    core::SharedState &s = core::shared();
    s.PrintFormKey = QStringLiteral("hyk");
    s.PrintVarCount = 0;
    ui::Tprintform print(m_conn, this);
    print.setDataSet(m_grid->shownModel());
    print.exec();
}

namespace {

// Opens the list modally on the account connection.
void showCards()
{
    Thyk w(accountConnection());
    w.exec();
}

} // namespace

JXC_REGISTER_WINDOW(Thyk, showCards)

} // namespace masterdata::forms
