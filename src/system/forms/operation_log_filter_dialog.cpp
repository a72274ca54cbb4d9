/*
 * Runs the condition dialog over a Tsjlog viewer. Each show made by the program reads OpenMode,
 * fills a default date range the first time, and refills the operator list from the viewer. "确定"
 * builds an OperationLogFilter from the fields. In mode 2 it deletes the matching entries through
 * deleteOperationLog and then reopens the viewer; in any other mode it hands the filter to the
 * viewer.
 */
#include "system/forms/operation_log_filter_dialog.h"

#include "system/forms/operation_log_window.h"
#include "core/message_boxes.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core::forms {

Tsjlog1::Tsjlog1(Tsjlog *viewer)
    : QDialog(viewer)
    , m_viewer(viewer)
    , m_operator(new QComboBox(this))
    , m_start(new ui::DateBox(this))
    , m_end(new ui::DateBox(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("Tsjlog1"));
    setWindowTitle(QStringLiteral("过滤条件"));
    m_operator->setEditable(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操作员姓名："), this), 0, 0);
    grid->addWidget(m_operator, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("日期范围："), this), 1, 0);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("－"), this), 1, 2);
    grid->addWidget(m_end, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &Tsjlog1::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsjlog1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The mode is taken when the dialog is shown, so later changes to OpenMode do not affect an
    // open dialog.
    m_mode = shared().OpenMode;
    // Dates are filled only while the start box is empty, so dates the user set survive a later
    // show. The default runs from 30 days before the business date, or today when no business date
    // is valid, up to that same day.
    if (!m_start->value().isValid()) {
        const QDate today = shared().BusinessDate.isValid() ? shared().BusinessDate
                                                            : QDate::currentDate();
        m_start->setValue(today.addDays(-30));
        m_end->setValue(today);
    }
    m_operator->clear();
    // The all-operators entry comes first, followed by the names the viewer read.
    m_operator->addItem(AllOperators);
    m_operator->addItems(m_viewer->operators());
    // No operator is chosen at first, which covers every operator.
    m_operator->setCurrentIndex(-1);
}

OperationLogFilter Tsjlog1::condition() const
{
    // With no choice made (index -1), currentText is empty.
    return {m_operator->currentText(), m_start->value(), m_end->value()};
}

void Tsjlog1::okClicked()
{
    const OperationLogFilter filter = condition();
    // Any mode other than 2 is treated as filtering.
    if (m_mode != 2) {
        m_viewer->setFilter(filter);
        accept();
        return;
    }
    // Declining the question leaves the dialog open with the condition unchanged.
    if (!ConfirmDefaultNo(QStringLiteral("确定要删除符合条件的上机日志吗？")))
        return;
    try {
        deleteOperationLog(m_viewer->connection(), filter);
    } catch (const db::DbError &e) {
        prompts().message(programTitle(), e.message(), PromptPort::Icon::Error);
        // On a database error nothing is reopened and the dialog stays open.
        return;
    }
    // The viewer reopens with the filter it already had, not with the delete condition.
    m_viewer->reopen();
    accept();
}

} // namespace core::forms
