/*
 * Splits one document line's quantity into two parts. showEvent loads the line from the shared
 * state on each show the program makes and resets both parts to 0; confirm checks the parts with
 * splitPartsRefusal, then hands a ShownLine to splitLine and reports its outcome. The shared
 * DialogResult is set to 0 on showing and to 1 only after a split succeeds, which is how the
 * caller learns of it.
 */
#include "statistics/forms/line_split_dialog.h"

#include "core/formats.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "statistics/line_split.h"
#include "ui/keyboard_flow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace statistics::forms {

namespace {

// A part as typed: up to six decimals; empty is 0.
double partOf(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    // Empty, a lone sign or a lone point are states the validator lets through while typing; they
    // count as 0 instead of failing.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("."))
        return 0;
    bool ok = false;
    // Parsed in the C locale so the decimal separator is always a point, as the validator expects;
    // a failed or non-finite parse gives 0.
    const double v = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

Tcfdj::Tcfdj(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
{
    setWindowTitle(QStringLiteral("拆分单据"));
    auto *grid = new QGridLayout;
    // Index order matters: showEvent fills the labels in this order, and confirm reads the cost
    // price from index 2, the batch from 3 and the date from 4.
    const char *captions[] = {"商品编码：", "商品名称：", "进价：", "批号：", "生产日期："};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i, 0);
        m_values[i] = new QLabel(this);
        grid->addWidget(m_values[i], i, 1, 1, 5);
    }
    // Numbers of up to six decimals; a sign only to let a negative part be refused by its
    // message rather than by the keyboard.
    auto *validator = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?\\d{0,12}(\\.\\d{0,6})?$")), this);
    m_quantity = new QLineEdit(this);
    // Display only: the quantity to split comes from the shared state, not from typing.
    m_quantity->setEnabled(false);
    m_first = new QLineEdit(this);
    m_second = new QLineEdit(this);
    m_first->setValidator(validator);
    m_second->setValidator(validator);
    grid->addWidget(new QLabel(QStringLiteral("销售数量："), this), 5, 0);
    grid->addWidget(m_quantity, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("＝"), this), 5, 2);
    grid->addWidget(m_first, 5, 3);
    grid->addWidget(new QLabel(QStringLiteral("＋"), this), 5, 4);
    grid->addWidget(m_second, 5, 5);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // Without auto-default, Enter in an edit does not press 确定; the EnterChain moves from the
    // first part to the second, then to 确定.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tcfdj::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    new ui::EnterChain({m_first, m_second, m_ok}, this);
}

void Tcfdj::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, keep what was typed; only a show by
    // the program reloads the line.
    if (event->spontaneous())
        return;
    core::SharedState &s = core::shared();
    s.DialogResult = 0;
    m_id = s.OpenId;
    m_type = s.ResultInt;
    m_hh = s.ResultInt2;
    m_sl = s.ResultFloat;
    m_spbm = s.Param1;
    // Param5 is the cost price, Param3 the batch and Param4 the production date, placed to match
    // the captions.
    const QString values[] = {s.Param1, s.Param2, s.Param5, s.Param3, s.Param4};
    for (int i = 0; i < 5; ++i)
        m_values[i]->setText(values[i]);
    m_quantity->setText(core::formatNumber(m_sl, core::FormatRound6));
    m_first->setText(QStringLiteral("0"));
    m_second->setText(QStringLiteral("0"));
    m_first->setFocus();
    m_first->selectAll();
}

void Tcfdj::confirm()
{
    const double q1 = partOf(m_first);
    const double q2 = partOf(m_second);
    // A refusal keeps the dialog open with focus back on the first part.
    if (const std::optional<QString> refusal = splitPartsRefusal(m_sl, q1, q2)) {
        core::ShowInfo(*refusal);
        m_first->setFocus();
        return;
    }
    ShownLine line;
    line.id = m_id;
    line.djlx = m_type;
    line.hh = m_hh;
    line.spbm = m_spbm;
    line.ph = m_values[3]->text();
    line.scrq = core::parseShortDate(m_values[4]->text().trimmed());
    line.cbjj = QLocale::c().toDouble(m_values[2]->text().trimmed());
    line.sl = m_sl;
    SplitResult r;
    try {
        r = splitLine(m_conn, line, q1, q2);
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    } catch (const std::exception &) {
        core::ShowInfo(NothingChangedMessage);
        return;
    }
    if (!r.done) {
        core::ShowInfo(r.message);
        // The line changed under us: nothing to split here any more.
        if (r.message != SplitPartNotPositiveMessage && r.message != SplitSumMismatchMessage)
            reject();
        return;
    }
    // Set before accept so the caller sees 1 as soon as the dialog closes.
    core::shared().DialogResult = 1;
    accept();
}

JXC_REGISTER_WINDOW(Tcfdj, masterdata::forms::showModal<Tcfdj>)

} // namespace statistics::forms
