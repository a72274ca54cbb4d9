/*
 * Lists the operators, takes a password and a business date, and hands them to the login
 * functions. Each show made by the program refills the list, selects the first name, clears the
 * password and resets the date to today. okClicked either only checks the selected operator's
 * password (administrator mode, where the list is read with the administrator filter) or calls
 * loginOperator and accepts only on LoggedIn. The background picture lives in one function-local
 * static shared by every instance and is read only while a window is being built. runOperatorLogin
 * builds the window and reports whether it was accepted.
 */
#include "system/forms/operator_login_window.h"

#include "core/data_module.h"
#include "system/login.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "ui/date_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core::forms {

namespace {

// The picture stays null until setBackgroundPicture is called; all login windows read this one
// image.
QImage &backgroundPicture()
{
    static QImage picture;
    return picture;
}

} // namespace

void Tlogin2::setBackgroundPicture(const QImage &picture)
{
    backgroundPicture() = picture;
}

Tlogin2::Tlogin2(db::Connection &conn, Mode mode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_conn(conn)
    , m_mode(mode)
    , m_list(new QListWidget(this))
    , m_password(new QLineEdit(this))
    , m_date(new ui::DateBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tlogin2"));
    setWindowTitle(QStringLiteral("登陆"));
    setFixedSize(369, 254);
    // The picture is read only here, so one set after construction does not change an open window.
    // It is stretched to the fixed 369 by 254 size with no regard to its aspect ratio.
    if (!backgroundPicture().isNull()) {
        QPalette p = palette();
        p.setBrush(QPalette::Window, QBrush(backgroundPicture().scaled(size())));
        setPalette(p);
        setAutoFillBackground(true);
    }

    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_password->setEchoMode(QLineEdit::Password);
    m_date->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
    // The business date is never empty: emptied, it is today again at once.
    m_date->setNeverEmpty([] { return QDate::currentDate(); });
    m_ok->setDefault(true);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("密码："), m_password);
    fields->addRow(QStringLiteral("操作日期："), m_date);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &Tlogin2::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click selects the name and then moves focus to the password field so typing can
    // start.
    connect(m_list, &QListWidget::itemDoubleClicked, m_password,
            [this] { m_password->setFocus(); });
}

void Tlogin2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows from the window system keep the list, the typed password and the date as
    // they are.
    if (event->spontaneous())
        return;
    try {
        // The filter flag is true only in administrator mode.
        m_operators = listOperators(m_conn, m_mode == Mode::AdministratorCheck);
    } catch (const db::DbError &e) {
        // On error the list is emptied, so currentOperator returns null and okClicked hands null
        // on to the check or the login.
        m_operators.clear();
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
    }
    m_list->clear();
    for (const OperatorRow &op : m_operators)
        m_list->addItem(op.name);
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_password->clear();
    // The date is set back to today on every show, whatever was chosen the last time.
    m_date->setValue(QDate::currentDate());
    m_password->setFocus();
}

const OperatorRow *Tlogin2::currentOperator() const
{
    const int row = m_list->currentRow();
    // Null when nothing is selected or the list row has no entry in m_operators.
    return row >= 0 && row < m_operators.size() ? &m_operators[row] : nullptr;
}

void Tlogin2::okClicked()
{
    if (m_mode == Mode::AdministratorCheck) {
        // Only the password is checked here; a wrong one leaves the window open and nothing else
        // is touched.
        if (checkOperatorPassword(currentOperator(), m_password->text()))
            accept();
        return;
    }
    try {
        // An invalid date is replaced with today before the login, so loginOperator is never given
        // an invalid date from this window.
        if (!m_date->value().isValid())
            m_date->setValue(QDate::currentDate());
        // Any outcome other than LoggedIn keeps the window open.
        if (loginOperator(currentOperator(), m_password->text(), m_date->value())
            == LoginOutcome::LoggedIn)
            accept();
    } catch (const db::DbError &e) {
        // Nobody is logged in with rights that are not his; the window stays.
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
    }
}

bool runOperatorLogin(db::Connection &conn, Tlogin2::Mode mode, QWidget *parent)
{
    Tlogin2 window(conn, mode, parent);
    // True only for Accepted, which okClicked gives after a login or a passed administrator check.
    return window.exec() == QDialog::Accepted;
}

} // namespace core::forms

// The change of operator: the caller sets LoginResult "0" and reads it afterwards.
JXC_REGISTER_WINDOW(Tlogin2, [] {
    // The result is dropped; the caller learns the outcome from LoginResult instead.
    core::forms::runOperatorLogin(core::dm1().connection(), core::forms::Tlogin2::Mode::Login);
})
