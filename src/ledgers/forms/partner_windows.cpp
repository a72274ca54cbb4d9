#include "ledgers/forms/partner_windows.h"

#include "core/formats.h"
#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "ledgers/forms/period_dialogs.h"
#include "masterdata/forms/form_support.h"
#include "ui/grid_proxy.h"
#include "ui/keyboard_flow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QHBoxLayout>

#include <cmath>

namespace ledgers::forms {

namespace {

QueryConfig balancesConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::List;
    c.title = QStringLiteral("应收应付");
    c.printKey = QStringLiteral("ysyf");
    c.partnerChooser = true;
    c.partnerDetail = true;
    c.codeField = QStringLiteral("dwbm");
    c.nameField = QStringLiteral("dwmc");
    c.columns = {{QStringLiteral("dwbm"), QStringLiteral("单位编码"), {},
                  ui::DataGrid::Footer::Text, QStringLiteral("合计")},
                 {QStringLiteral("dwmc"), QStringLiteral("单位名称"), {},
                  ui::DataGrid::Footer::Count},
                 {QStringLiteral("qmys"), QStringLiteral("应收金额"), QStringLiteral("#.##"),
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("qmyf"), QStringLiteral("应付金额"), QStringLiteral("#.##"),
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("dh"), QStringLiteral("电话")},
                 {QStringLiteral("lxr"), QStringLiteral("联系人")}};
    return c;
}

QueryConfig ledgerConfig()
{
    QueryConfig c;
    c.kind = QueryConfig::Kind::Ledger;
    c.title = QStringLiteral("应收应付明细");
    c.period = PeriodSource::Parameters;
    c.viewDocument = true;
    c.columns = {{QStringLiteral("djlx"), QStringLiteral("单据类型")},
                 {QStringLiteral("rq"), QStringLiteral("日期"), {}, ui::DataGrid::Footer::Text,
                  QStringLiteral("合计")},
                 {QStringLiteral("djbh"), QStringLiteral("编号"), {}, ui::DataGrid::Footer::Count},
                 {QStringLiteral("zy"), QStringLiteral("摘要")},
                 {QStringLiteral("zjje"), QStringLiteral("增加金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("jsje"), QStringLiteral("减少金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("ysyfye"), QStringLiteral("应收余额"), core::FormatRound2},
                 {QStringLiteral("dzbz"), QStringLiteral("对帐标志")},
                 {QStringLiteral("kpje"), QStringLiteral("开票金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum},
                 {QStringLiteral("wkpje"), QStringLiteral("未开票金额"), core::FormatAmount,
                  ui::DataGrid::Footer::Sum}};
    return c;
}

const QStringList &ledgerFields()
{
    static const QStringList fields{
        QStringLiteral("djlx"), QStringLiteral("rq"),   QStringLiteral("djbh"),
        QStringLiteral("zy"),   QStringLiteral("zjje"), QStringLiteral("jsje"),
        QStringLiteral("ysyfye"), QStringLiteral("dzbz"), QStringLiteral("kpje"),
        QStringLiteral("wkpje"), QStringLiteral("id"),  QStringLiteral("hcbz"),
        QStringLiteral("hcd"),  QStringLiteral("je"),   QStringLiteral("sfje")};
    return fields;
}
constexpr int RunningColumn = 6;
constexpr int ReconciledColumn = 7;
constexpr int InvoicedColumn = 8;
constexpr int NotInvoicedColumn = 9;

} // namespace

// ---------------------------------------------------------------------------------------

Tysyf::Tysyf(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, balancesConfig(), parent)
{
    m_radios = addAmountRadios(this, topBar(), [this](int id) {
        if (id == 0) {
            setWindowFilter({});
        } else {
            const bool zero = id == 1;
            setWindowFilter([zero](const ui::GridModel &m, int row) {
                const bool isZero = m.value(row, QStringLiteral("qmys")).toDouble() == 0
                                    && m.value(row, QStringLiteral("qmyf")).toDouble() == 0;
                return isZero == zero;
            });
        }
        goFirst();
    });
    addButton(QStringLiteral("往来明细"), [this] { showLedger(StatementDetail); });
    addButton(QStringLiteral("往来对帐"), [this] { showLedger(StatementReconciliation); });
}

void Tysyf::showEvent(QShowEvent *event)
{
    QueryWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // A window opened from the menu shows the partners with an amount.
    m_radios.at(0)->setChecked(true);
    m_radios.at(2)->setChecked(true);
}

void Tysyf::loadRows()
{
    std::vector<ui::GridModel::Row> rows;
    for (const PartnerBalance &b : readPartnerBalances(conn())) {
        rows.push_back({b.dwbm, b.dwmc, b.qmys, b.qmyf, b.dh, b.lxr});
    }
    setRows({QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("qmys"),
             QStringLiteral("qmyf"), QStringLiteral("dh"), QStringLiteral("lxr")},
            std::move(rows));
}

QList<QRadioButton *> addAmountRadios(QWidget *parent, QHBoxLayout *bar,
                                      std::function<void(int)> chosen)
{
    QList<QRadioButton *> radios;
    auto *group = new QButtonGroup(parent);
    for (const QString &caption :
         {QStringLiteral("全部"), QStringLiteral("金额为0"), QStringLiteral("金额不为0")}) {
        auto *radio = new QRadioButton(caption, parent);
        group->addButton(radio, int(radios.size()));
        bar->insertWidget(int(radios.size()), radio);
        radios << radio;
    }
    radios.at(0)->setChecked(true);
    QObject::connect(group, &QButtonGroup::idToggled, parent,
                     [chosen = std::move(chosen)](int id, bool on) {
                         if (on)
                             chosen(id);
                     });
    return radios;
}

bool askPartnerLedgerPeriod(QWidget *parent)
{
    Txzrq1 dialog(parent);
    dialog.exec();
    return core::shared().DialogResult != 0;
}

void openPartnerLedger(const QString &partner, const QString &kind)
{
    core::SharedState &s = core::shared();
    s.Param1 = s.Result1;
    s.Param2 = s.Result2;
    s.Param3 = partner;
    s.Param4 = s.Result3;
    s.Param5 = kind;
    core::windows().open(QStringLiteral("Tysyfmxz"));
}

bool Tysyf::askPeriod()
{
    return askPartnerLedgerPeriod(this);
}

void Tysyf::showLedger(const QString &kind)
{
    if (grid()->shownRowCount() == 0)
        return;
    const QString partner = currentValue(QStringLiteral("dwbm")).toString();
    if (askPeriod())
        openPartnerLedger(partner, kind);
    grid()->view()->setFocus();
}

// ---------------------------------------------------------------------------------------

Tysyfmxz::Tysyfmxz(db::Connection &conn, QWidget *parent)
    : QueryWindow(conn, ledgerConfig(), parent)
{
    addHeaderLabel(QStringLiteral("单位名称："));
    m_name = addHeaderLabel();
    m_name->setMinimumWidth(160);
    addHeaderLabel()->setMinimumWidth(24);
    m_opening = addHeaderLabel();

    m_filter = new QComboBox(this);
    m_filter->addItems({QStringLiteral("全部"), QStringLiteral("只显示未对帐单据"),
                        QStringLiteral("只显示已对帐单据")});
    topBar()->addWidget(m_filter);
    topBar()->addStretch(1);
    connect(m_filter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { filterChanged(index); });

    grid()->gridModel()->setValueText(QStringLiteral("dzbz"), [](const QVariant &v) {
        return v.toInt() != 0 ? QStringLiteral("√") : QString();
    });
    setWindowFilter([this](const ui::GridModel &, int row) {
        return size_t(row) >= m_ledger.rows().size() || m_ledger.passes(row);
    });

    m_close = button(QStringLiteral("退出"));
    disconnect(m_close, &QPushButton::clicked, nullptr, nullptr);
    connect(m_close, &QPushButton::clicked, this, [this] { saveAndClose(); });
}

void Tysyfmxz::takeParameters()
{
    QueryWindow::takeParameters();
    const core::SharedState &s = core::shared();
    m_partner = s.Param3;
    m_side = balanceSideFromText(s.Param4);
    m_kind = statementKindFromText(s.Param5);
    const bool receivable = m_side == BalanceSide::Receivable;
    setWindowTitle(Period(periodStart(), periodEnd())
                       .caption(receivable ? QStringLiteral("应收帐款明细")
                                           : QStringLiteral("应付帐款明细")));
    grid()->setCaption(QStringLiteral("ysyfye"),
                       receivable ? QStringLiteral("应收余额") : QStringLiteral("应付余额"));
    const bool dz = m_kind == StatementKind::Reconciliation;
    m_filter->setVisible(dz);
    m_filter->setCurrentIndex(0);
    hideReversedBox()->setVisible(!dz);
    m_close->setText(dz ? QStringLiteral("保存退出") : QStringLiteral("退出"));
}

void Tysyfmxz::loadRows()
{
    closeEditor();
    m_ledger.load(conn(), m_partner, m_side, m_kind, Period(periodStart(), periodEnd()));
    m_name->setText(m_ledger.partnerName());
    m_opening->setText(m_ledger.openingText());
    std::vector<ui::GridModel::Row> rows;
    rows.reserve(m_ledger.rows().size());
    for (const PartnerLedger::Row &r : m_ledger.rows()) {
        rows.push_back({r.djlx, r.rq, r.djbh, r.zy, r.zjje, r.jsje, r.ysyfye, int(r.dzbz), r.kpje,
                        r.wkpje(), r.id, int(r.hcbz), int(r.hcd), r.je, r.sfje});
    }
    m_filter->setCurrentIndex(0);
    setRows(ledgerFields(), std::move(rows));
    const bool dz = statement();
    for (const char *f : {"dzbz", "kpje", "wkpje"})
        grid()->setColumnVisible(QLatin1String(f), dz);
    grid()->view()->setSelectionBehavior(dz ? QAbstractItemView::SelectItems
                                            : QAbstractItemView::SelectRows);
}

void Tysyfmxz::recompute()
{
    m_ledger.hideReversed(hidesReversed());
    showRunning();
}

void Tysyfmxz::filterChanged(int index)
{
    closeEditor();
    m_ledger.filterReconciled(ReconciledFilter(index));
    applyFilters();
    showRunning();
    goFirst();
}

void Tysyfmxz::showRunning()
{
    ui::GridModel *model = grid()->gridModel();
    const std::vector<PartnerLedger::Row> &rows = m_ledger.rows();
    for (int r = 0; r < model->rowCount() && size_t(r) < rows.size(); ++r)
        model->setValue(r, RunningColumn, rows[size_t(r)].ysyfye);
    m_opening->setText(m_ledger.openingText());
}

void Tysyfmxz::toggleReconciled()
{
    if (!statement() || grid()->shownRowCount() == 0)
        return;
    const int row = grid()->currentSourceRow();
    if (row < 0 || size_t(row) >= m_ledger.rows().size())
        return;
    const PartnerLedger::Row &r = m_ledger.rows()[size_t(row)];
    m_ledger.setReconciled(r.id, !r.dzbz);
    grid()->gridModel()->setValue(row, ReconciledColumn, int(m_ledger.rows()[size_t(row)].dzbz));
}

void Tysyfmxz::editInvoiced(const QString &text)
{
    if (!statement() || grid()->shownRowCount() == 0)
        return;
    const int row = grid()->currentSourceRow();
    if (row < 0 || size_t(row) >= m_ledger.rows().size())
        return;
    closeEditor();
    m_editorRow = row;
    ui::GridModel *model = grid()->gridModel();
    const QModelIndex source = model->index(row, InvoicedColumn);
    const QModelIndex shown = grid()->proxy()->mapFromSource(source);
    grid()->view()->scrollTo(shown);
    m_editor = new QLineEdit(grid()->view()->viewport());
    m_editor->setGeometry(grid()->view()->visualRect(shown));
    m_editor->setText(text.isEmpty()
                          ? core::formatNumber(m_ledger.rows()[size_t(row)].kpje, QStringLiteral("0.##"))
                          : text);
    m_editor->installEventFilter(this);
    m_editor->show();
    m_editor->setFocus();
}

void Tysyfmxz::commitInvoiced()
{
    if (!m_editor)
        return;
    bool ok = false;
    const double value = QLocale::c().toDouble(m_editor->text().trimmed(), &ok);
    // Text that is not a finite number is not taken: the old amount stays.
    if (ok && std::isfinite(value) && m_editorRow >= 0
        && size_t(m_editorRow) < m_ledger.rows().size()) {
        const qint64 id = m_ledger.rows()[size_t(m_editorRow)].id;
        if (m_ledger.setInvoiced(id, value)) {
            const PartnerLedger::Row &r = m_ledger.rows()[size_t(m_editorRow)];
            grid()->gridModel()->setValue(m_editorRow, InvoicedColumn, r.kpje);
            grid()->gridModel()->setValue(m_editorRow, NotInvoicedColumn, r.wkpje());
        }
    }
    closeEditor();
}

void Tysyfmxz::closeEditor()
{
    if (!m_editor)
        return;
    QLineEdit *editor = m_editor;
    m_editor = nullptr;
    m_editorRow = -1;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    grid()->view()->setFocus();
}

bool Tysyfmxz::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_editor && watched == m_editor) {
            if (ui::isEnterKey(key)) {
                commitInvoiced();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                closeEditor();
                return true;
            }
        } else if (statement() && watched == grid()->view()) {
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                toggleReconciled();
                return true;
            }
            const QString text = key->text();
            if (key->key() == Qt::Key_F2) {
                editInvoiced();
                return true;
            }
            if (text.size() == 1
                && (text.at(0).isDigit() || text == QLatin1String("-")
                    || text == QLatin1String("."))) {
                editInvoiced(text);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut && m_editor && watched == m_editor) {
        // Leaving the cell keeps what was typed, as a grid cell would.
        QMetaObject::invokeMethod(this, [this] { commitInvoiced(); }, Qt::QueuedConnection);
    }
    return QueryWindow::eventFilter(watched, event);
}

void Tysyfmxz::saveAndClose()
{
    closeEditor();
    if (!statement()) {
        reject();
        return;
    }
    try {
        if (m_ledger.save(conn()) == PartnerLedger::SaveResult::ChangedMeanwhile) {
            core::prompts().message(
                core::programTitle(),
                QStringLiteral("其他用户已修改了这些单据的对帐标志或开票金额，本次修改没有保存。"
                               "对帐单已重新读取，请重新核对。"),
                core::PromptPort::Icon::Warning);
            reload();
            return;
        }
    } catch (const db::DbError &e) {
        masterdata::forms::showDbError(e);
        return;
    }
    accept();
}

QList<QPair<QString, QString>> Tysyfmxz::printVariables() const
{
    return {{QStringLiteral("期间"), printPeriod()},
            {QStringLiteral("类型"), m_side == BalanceSide::Receivable ? QStringLiteral("应收")
                                                                      : QStringLiteral("应付")},
            {QStringLiteral("小标题"), QStringLiteral("单位名称：") + m_name->text()}};
}

QString Tysyfmxz::printKey() const
{
    return m_kind == StatementKind::Reconciliation ? QStringLiteral("ysyfmxzdz")
                                                   : QStringLiteral("ysyfmxz");
}

JXC_REGISTER_WINDOW(Tysyf, masterdata::forms::showModal<Tysyf>)
JXC_REGISTER_WINDOW(Tysyfmxz, masterdata::forms::showModal<Tysyfmxz>)

} // namespace ledgers::forms
