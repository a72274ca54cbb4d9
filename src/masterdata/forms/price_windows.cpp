/*
 * Implements the price management window Twjgl and its two dialogs. Twjgl lists goods with their
 * five sale prices, costs and a margin that is only displayed. It reads them through a statement
 * held in a function-local static for the run, which the goods filter dialog replaces. Twjgl1
 * edits one item's five prices and passes the prices it was shown and the typed ones to
 * PriceStore. Twjgl2 applies a formula to every listed code, and its last choices persist in a
 * static, kept whenever it closes. When a dialog reports a write, Twjgl reloads the list; after
 * Twjgl1 the cursor returns to the edited code.
 */
#include "masterdata/forms/price_windows.h"

#include "core/formats.h"
#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/numeric.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/editor_support.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/grid_rows.h"
#include "masterdata/forms/list_window_support.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/goods_partner_texts.h"
#include "ui/data_grid.h"
#include "ui/typed_entry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <vector>

namespace masterdata::forms {

namespace {

// The statement is built on first use and lives for the run. filter replaces it, and
// forgetKeptStatement resets it to the no-argument priceListStatement().
BoundStatement &keptStatement()
{
    static BoundStatement statement = priceListStatement();
    return statement;
}

// The formula dialog's last choices.
struct KeptChoices
{
    // The indices point into the item lists built in the Twjgl2 constructor. decimals 2 selects
    // the item "2".
    int target = 0;
    int source = 0;
    int operation = 0;
    QString constant = QStringLiteral("0");
    int decimals = 2;
};

KeptChoices &keptChoices()
{
    static KeptChoices choices;
    return choices;
}

// Lowercase field names of the five editable prices, in the order of Twjgl1's boxes. priceBox maps
// a column to its box by position here.
const QStringList PriceColumns{QStringLiteral("ysj1"), QStringLiteral("ysj2"),
                               QStringLiteral("ysj3"), QStringLiteral("lsj"),
                               QStringLiteral("zdsj")};

// Captions in the order reload fills each row: six text fields, eight numbers (ysj1 at 6 through
// cbjj at 13), then ml at 14.
const QList<QPair<QString, QString>> &listCaptions()
{
    static const QList<QPair<QString, QString>> captions{
        {QStringLiteral("spbm"), QStringLiteral("商品编码")},
        {QStringLiteral("spmc"), QStringLiteral("商品名称")},
        {QStringLiteral("spgg"), QStringLiteral("规格")},
        {QStringLiteral("spxh"), QStringLiteral("型号")},
        {QStringLiteral("spcd"), QStringLiteral("产地")},
        {QStringLiteral("jbdw"), QStringLiteral("单位")},
        {QStringLiteral("ysj1"), QStringLiteral("预售价1")},
        {QStringLiteral("ysj2"), QStringLiteral("预售价2")},
        {QStringLiteral("ysj3"), QStringLiteral("预售价3")},
        {QStringLiteral("lsj"), QStringLiteral("零售价")},
        {QStringLiteral("zdsj"), QStringLiteral("最低售价")},
        {QStringLiteral("zxjj"), QStringLiteral("最新进价")},
        {QStringLiteral("kcsl"), QStringLiteral("库存数量")},
        {QStringLiteral("cbjj"), QStringLiteral("成本均价")},
        {QStringLiteral("ml"), QStringLiteral("毛利(％)")},
    };
    return captions;
}

QComboBox *comboOf(const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

} // namespace

Twjgl1::Twjgl1(db::Connection &conn, const QString &code, const GoodsPrices &prices,
               QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_code(code)
    , m_shown(prices)
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("价格修改"));
    auto *form = new QFormLayout;
    // Values and labels follow the PriceColumns order, so box i holds price i.
    const double values[] = {prices.ysj1, prices.ysj2, prices.ysj3, prices.lsj, prices.zdsj};
    const char *labels[] = {"预售价1", "预售价2", "预售价3", "零售价", "最低售价"};
    QWidgetList chain;
    for (int i = 0; i < 5; ++i) {
        auto *box = new NumberBox(6, 12, core::FormatRound6, this);
        box->setValue(values[i]);
        form->addRow(QString::fromUtf8(labels[i]), box);
        m_boxes << box;
        // m_start holds each box's number as first shown; reject compares against it to see if
        // anything changed.
        m_start << box->number();
        chain << box;
    }
    chain << m_ok;
    new EnterChain(chain, this);

    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Twjgl1::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

NumberBox *Twjgl1::priceBox(const QString &column) const
{
    // The lookup ignores case: "LSJ" gives index 3, the 零售价 box. An unknown column gives null.
    const int i = int(PriceColumns.indexOf(column.toLower()));
    return i < 0 ? nullptr : m_boxes.value(i);
}

void Twjgl1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_boxes.first()->setFocus();
}

void Twjgl1::reject()
{
    bool changed = false;
    for (int i = 0; i < m_boxes.size(); ++i)
        changed = changed || m_boxes[i]->number() != m_start[i];
    // 是 saves through confirm, which closes the dialog itself once saved.
    if (core::MayLeave(changed, [this] {
            confirm();
            return false;
        })) {
        QDialog::reject();
    }
}

GoodsPrices Twjgl1::typedPrices() const
{
    // The order ysj1, ysj2, ysj3, lsj, zdsj matches the GoodsPrices initializers in the
    // constructor and in editPrices.
    return {m_boxes[0]->value(), m_boxes[1]->value(), m_boxes[2]->value(), m_boxes[3]->value(),
            m_boxes[4]->value()};
}

void Twjgl1::confirm()
{
    // If a typed entry is not confirmed, nothing is written and the dialog stays open.
    if (!ui::confirmTypedEntries(this))
        return;
    try {
        // An empty result means the price right was refused: the refusal is shown and the dialog
        // stays. If notWritten flags the outcome, it gets reread as its follow-up and the dialog
        // stays. Only a written result reaches accept.
        const auto written = PriceStore(m_conn, core::dm1().rights())
                                 .writeChangedPrices(m_code, m_shown, typedPrices());
        if (!written) {
            core::ShowInfo(core::rightRefusalText(PriceRight));
            return;
        }
        if (notWritten(written->outcome, [this] { reread(); }))
            return;
    } catch (const db::DbError &e) {
        showDbError(e);
        return;
    }
    accept();
}

void Twjgl1::reread()
{
    // rereadEditorRow reads the item's current prices and hands them to the second lambda.
    rereadEditorRow(
        [this] { return PriceStore(m_conn, core::dm1().rights()).readPrices(m_code); },
        [this](const GoodsPrices &fresh) {
            const GoodsPrices typed = typedPrices();
            double GoodsPrices::*const members[] = {&GoodsPrices::ysj1, &GoodsPrices::ysj2,
                                                    &GoodsPrices::ysj3, &GoodsPrices::lsj,
                                                    &GoodsPrices::zdsj};
            for (int i = 0; i < m_boxes.size(); ++i) {
                const double GoodsPrices::*m = members[i];
                // A price the operator typed stays as typed.
                if (core::roundQuantity(typed.*m) != core::roundQuantity(m_shown.*m)) {
                    m_start[i] = fresh.*m;
                    continue;
                }
                m_boxes[i]->setValue(fresh.*m);
                m_start[i] = m_boxes[i]->number();
            }
            // The next confirm then passes the fresh prices as the ones shown.
            m_shown = fresh;
        });
}

Twjgl2::Twjgl2(db::Connection &conn, const QStringList &codes, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_codes(codes)
    , m_target(comboOf({QStringLiteral("预售价1"), QStringLiteral("预售价2"),
                        QStringLiteral("预售价3"), QStringLiteral("零售价"),
                        QStringLiteral("最低售价")},
                       this))
    , m_source(comboOf({QStringLiteral("成本均价"), QStringLiteral("最新进价"),
                        QStringLiteral("零售价"), QStringLiteral("预售价1"),
                        QStringLiteral("预售价2"), QStringLiteral("预售价3")},
                       this))
    , m_operation(comboOf({QStringLiteral("加"), QStringLiteral("减"), QStringLiteral("乘"),
                           QStringLiteral("除")},
                          this))
    , m_constant(new NumberBox(6, 12, core::FormatRound6, this))
    , m_decimals(comboOf({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                          QStringLiteral("6")},
                         this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("修改公式"));
    m_constant->setMaxLength(12);
    // The boxes open on the choices kept at the last closing. At the first opening they hold the
    // first item of each list, constant "0" and decimals "2".
    const KeptChoices &k = keptChoices();
    m_target->setCurrentIndex(k.target);
    m_source->setCurrentIndex(k.source);
    m_operation->setCurrentIndex(k.operation);
    m_constant->setText(k.constant);
    m_decimals->setCurrentIndex(k.decimals);

    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(m_target);
    formulaRow->addWidget(new QLabel(QStringLiteral("等于"), this));
    formulaRow->addWidget(m_source);
    formulaRow->addWidget(m_operation);
    formulaRow->addWidget(m_constant);
    auto *decimalsRow = new QHBoxLayout;
    decimalsRow->addWidget(new QLabel(QStringLiteral("小数点保留位数"), this));
    decimalsRow->addWidget(m_decimals);
    decimalsRow->addStretch(1);

    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(formulaRow);
    layout->addLayout(decimalsRow);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &Twjgl2::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Twjgl2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_target->setFocus();
}

PriceFormula Twjgl2::formula() const
{
    // A box left without a choice counts as its first item.
    const auto index = [](const QComboBox *c) { return qMax(0, c->currentIndex()); };
    PriceFormula f;
    // The combo index picks the entry at the same position in PriceFormula::targets() and
    // sources(), so the item lists above must stay in step with them.
    f.target = PriceFormula::targets().value(index(m_target));
    f.source = PriceFormula::sources().value(index(m_source));
    // The operation index casts straight to Op in combo order: 加 0, 减 1, 乘 2, 除 3.
    f.op = PriceFormula::Op(index(m_operation));
    f.constant = m_constant->value();
    // Item i of the decimals combo reads "i", so the index is the digit count, 0 to 6.
    f.decimals = index(m_decimals);
    return f;
}

void Twjgl2::keepChoices()
{
    KeptChoices &k = keptChoices();
    k.target = qMax(0, m_target->currentIndex());
    k.source = qMax(0, m_source->currentIndex());
    k.operation = qMax(0, m_operation->currentIndex());
    k.constant = m_constant->text();
    k.decimals = qMax(0, m_decimals->currentIndex());
}

void Twjgl2::done(int result)
{
    // done runs for accept, reject and the title-bar close alike, so the choices are kept however
    // the dialog ends.
    keepChoices();
    QDialog::done(result);
}

void Twjgl2::confirm()
{
    if (!ui::confirmTypedEntries(this))
        return;
    // Kept here as well, so the early returns below still keep the choices.
    keepChoices();
    const PriceFormula f = formula();
    // A formula that changes nothing accepts without asking or writing. m_changed stays false, so
    // the list is not reloaded.
    if (f.changesNothing()) {
        accept();
        return;
    }
    // If the clerk declines, nothing is written and the dialog stays open.
    if (!core::Confirm(texts::FormulaAffectsAll))
        return;
    try {
        // A false return means the price right was refused.
        if (!PriceStore(m_conn, core::dm1().rights()).applyFormula(f, m_codes)) {
            core::ShowInfo(core::rightRefusalText(PriceRight));
            return;
        }
    } catch (const db::DbError &e) {
        // Nothing was written; the dialog stays open.
        showDbError(e);
        return;
    }
    // changed() reads this flag, so Twjgl::applyFormula reloads only after a write.
    m_changed = true;
    accept();
}

Twjgl::Twjgl(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
{
    setWindowTitle(QStringLiteral("物价管理"));
    // The formula acts on every listed goods item, so the list is narrowed by the goods
    // filter alone.
    m_grid->setFilterRowVisible(false);
    setUpListGrid(*m_grid, this);
    m_grid->setCaptions(listCaptions());
    for (const QString &f : {QStringLiteral("ysj1"), QStringLiteral("ysj2"),
                             QStringLiteral("ysj3"), QStringLiteral("lsj"),
                             QStringLiteral("zdsj"), QStringLiteral("zxjj"),
                             QStringLiteral("kcsl"), QStringLiteral("cbjj")})
        m_grid->setDisplayFormat(f, core::FormatRound6);
    m_grid->setDisplayFormat(QStringLiteral("ml"), core::FormatRound2);
    m_grid->setFooter(QStringLiteral("spbm"), ui::DataGrid::Footer::Text,
                      QStringLiteral("    合计"));
    m_grid->setFooterVisible(true);
    // The first two columns, code and name, stay in view when scrolling sideways.
    m_grid->setFrozenColumns(2);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Twjgl::editPrices);

    auto *buttons = new QHBoxLayout;
    const QList<QPair<QString, void (Twjgl::*)()>> actions{
        {QStringLiteral("过滤条件"), &Twjgl::filter},
        {QStringLiteral("修改售价"), &Twjgl::editPrices},
        {QStringLiteral("批量修改"), &Twjgl::applyFormula},
        {QStringLiteral("打印预览"), &Twjgl::printPreview},
        {QStringLiteral("退出"), nullptr},
    };
    buttons->addStretch(1);
    m_buttons = addActionButtons(this, buttons, actions);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(960, 560);
}

void Twjgl::forgetKeptStatement()
{
    // The next reload lists with the default statement again.
    keptStatement() = priceListStatement();
}

QPushButton *Twjgl::button(const QString &text) const
{
    return buttonWithText(m_buttons, text);
}

void Twjgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
    m_grid->view()->setFocus();
}

bool Twjgl::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the grid opens the price editor like a double-click and is consumed.
    if (isEnterInGrid(*m_grid, watched, event)) {
        editPrices();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QString Twjgl::currentCode() const
{
    return currentValue(*m_grid, QStringLiteral("spbm"));
}

QStringList Twjgl::listedCodes() const
{
    QStringList out;
    // Each shown proxy row is mapped back to its source row, so the formula reaches only the rows
    // the grid shows.
    for (int r = 0; r < m_grid->shownRowCount(); ++r)
        out << m_grid->gridModel()->value(m_grid->sourceRow(r), QStringLiteral("spbm")).toString();
    return out;
}

void Twjgl::reload(const QString &code)
{
    // The model's columns take the listCaptions order.
    QStringList fields;
    for (const auto &c : listCaptions())
        fields << c.first;
    std::vector<ui::GridModel::Row> rows;
    try {
        const BoundStatement &s = keptStatement();
        db::Rows q = m_conn.exec(s.sql, s.params);
        while (q.next()) {
            ui::GridModel::Row row;
            for (int c = 0; c < 6; ++c)
                row << (q.value(c).isNull() ? QString() : q.value(c).toString());
            for (int c = 6; c < 14; ++c)
                row << q.value(c).toDouble();
            // The margin of 预售价1 over the cost, for display only.
            row << grossMargin(q.value(6).toDouble(), q.value(13).toDouble());
            rows.push_back(row);
        }
    } catch (const db::DbError &e) {
        // The grid still gets the rows read before the error.
        showDbError(e);
    }
    m_grid->gridModel()->setData(fields, std::move(rows));
    locateRow(*m_grid, QStringLiteral("spbm"), code);
}

void Twjgl::filter()
{
    Tspbmgl dialog(m_conn, this);
    dialog.exec();
    // Only a DialogResult of 1 from the filter dialog replaces the kept statement, which then
    // lasts for the run. Any other result leaves the list as it is.
    if (core::shared().DialogResult == 1) {
        keptStatement() = priceListStatement(dialog.filter());
        reload();
    }
    m_grid->view()->setFocus();
}

void Twjgl::editPrices()
{
    const int row = m_grid->currentSourceRow();
    // Nothing is edited when no row is shown or there is no current row.
    if (m_grid->shownRowCount() == 0 || row < 0)
        return;
    const ui::GridModel *m = m_grid->gridModel();
    // The prices come from the model row, not the database. Twjgl1 uses them as the shown prices
    // against which it writes.
    const auto price = [m, row](const char *field) {
        return m->value(row, QString::fromLatin1(field)).toDouble();
    };
    const QString code = currentCode();
    Twjgl1 dialog(m_conn, code,
                  {price("ysj1"), price("ysj2"), price("ysj3"), price("lsj"), price("zdsj")},
                  this);
    // Only an accepted edit reloads, and the cursor goes back to the edited code.
    if (dialog.exec() == QDialog::Accepted)
        reload(code);
}

void Twjgl::applyFormula()
{
    // With no rows shown, the formula dialog is not opened.
    if (m_grid->shownRowCount() == 0)
        return;
    Twjgl2 dialog(m_conn, listedCodes(), this);
    dialog.exec();
    // The reload passes no code, so the cursor is not put back on a particular item.
    if (dialog.changed())
        reload();
}

void Twjgl::printPreview()
{
    previewShownRows(m_conn, *m_grid, QStringLiteral("wjgl"), this);
}

JXC_REGISTER_WINDOW(Twjgl, showModal<Twjgl>)

} // namespace masterdata::forms
