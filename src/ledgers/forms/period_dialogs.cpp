/*
 * Builds the period dialogs on ui::Txzrq in two ways. The chooser kind adds one CodeChooser per
 * requested kind under the dates and writes their codes, in order, to Result3 onwards. The radio
 * kind adds a column of radio buttons, checks the one last chosen for its kind string in this
 * process, stores the choice again whenever the dialog closes, and writes the matching value to
 * Result3. Each concrete dialog only fixes its kind string, days back, accepted count and choices,
 * and is shown modally under its own class name.
 */
#include "ledgers/forms/period_dialogs.h"

#include "core/shared_state.h"
#include "core/window_registry.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHash>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ledgers::forms {

namespace {

// The radio button each kind of dialog had chosen last in this run.
QHash<QString, int> &keptRadios()
{
    // A function-local static: one hash for the whole process, made on first use and keyed by the
    // kind string, so every dialog of one kind shares a single kept choice.
    static QHash<QString, int> kept;
    return kept;
}

} // namespace

void forgetKeptPeriodChoices()
{
    keptRadios().clear();
}

ChooserPeriodDialog::ChooserPeriodDialog(const QString &kind, int daysBack, int accepted,
                                         const QList<ChooserKind> &choosers, QWidget *parent)
    : ui::Txzrq(kind, daysBack, accepted, parent)
{
    for (ChooserKind k : choosers) {
        auto *c = new CodeChooser(k, this);
        // Every label gets the width of the widest caption, so the code fields of stacked choosers
        // line up in one column.
        c->label()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("全部商品：")));
        extras()->addWidget(c);
        m_choosers << c;
    }
}

CodeChooser *ChooserPeriodDialog::chooser(ChooserKind kind) const
{
    // The first chooser of that kind wins; a dialog with none gives nullptr.
    for (CodeChooser *c : m_choosers) {
        if (c->kind() == kind)
            return c;
    }
    return nullptr;
}

void ChooserPeriodDialog::resetChoices()
{
    for (CodeChooser *c : std::as_const(m_choosers))
        c->reset();
}

void ChooserPeriodDialog::writeResults(core::SharedState &state)
{
    // Only five result slots exist. Txzrq3's five choosers fill all of them (Partner to Result3
    // through Department to Result7); Txzrq6 writes Handler to Result3 and Department to Result4
    // and leaves the rest untouched.
    QString *results[] = {&state.Result3, &state.Result4, &state.Result5, &state.Result6,
                        &state.Result7};
    for (int i = 0; i < m_choosers.size() && i < 5; ++i)
        *results[i] = m_choosers.at(i)->code();
}

RadioPeriodDialog::RadioPeriodDialog(const QString &kind, int daysBack,
                                     const QStringList &captions, const QStringList &values,
                                     QWidget *parent)
    : ui::Txzrq(kind, daysBack, 3, parent)
    , m_kind(kind)
    , m_values(values)
{
    // The group keeps exactly one radio of this dialog checked at a time.
    auto *group = new QButtonGroup(this);
    auto *row = new QVBoxLayout;
    for (const QString &caption : captions) {
        auto *b = new QRadioButton(caption, this);
        group->addButton(b);
        row->addWidget(b);
        m_radios << b;
    }
    extras()->addLayout(row);
    // The first button is the choice until the operator makes another in this run.
    const int kept = keptRadios().value(m_kind, 0);
    // An index kept for a kind that has fewer buttons falls back to the first. For example, Txzrq5
    // last closed on its second radio keeps 1, so the POS radio is checked at the next showing.
    m_radios.value(kept, m_radios.first())->setChecked(true);
}

int RadioPeriodDialog::chosen() const
{
    // Returns the index of the first checked radio, or 0 when none is checked.
    for (int i = 0; i < m_radios.size(); ++i) {
        if (m_radios.at(i)->isChecked())
            return i;
    }
    return 0;
}

void RadioPeriodDialog::done(int result)
{
    // done runs on accept and on reject alike, so a choice made before cancelling is kept as well.
    keptRadios().insert(m_kind, chosen());
    ui::Txzrq::done(result);
}

void RadioPeriodDialog::writeResults(core::SharedState &state)
{
    // The value list is parallel to the captions: Txzrq1 with its second radio chosen writes "yf".
    // An index past the values gives an empty string.
    state.Result3 = m_values.value(chosen());
}

Txzrq1::Txzrq1(QWidget *parent)
    : RadioPeriodDialog(QStringLiteral("Txzrq1"), 30,
                        {QStringLiteral("应收账款"), QStringLiteral("应付帐款")},
                        {QStringLiteral("ys"), QStringLiteral("yf")}, parent)
{
}

Txzrq2::Txzrq2(QWidget *parent)
    : ChooserPeriodDialog(QStringLiteral("Txzrq2"), 30, 3, {ChooserKind::Partner}, parent)
{
}

Txzrq3::Txzrq3(QWidget *parent)
    : ChooserPeriodDialog(QStringLiteral("Txzrq3"), 30, 7,
                          {ChooserKind::Partner, ChooserKind::Goods, ChooserKind::Warehouse,
                           ChooserKind::Handler, ChooserKind::Department},
                          parent)
{
}

Txzrq4::Txzrq4(QWidget *parent)
    : ChooserPeriodDialog(QStringLiteral("Txzrq4"), 30, 3, {ChooserKind::Warehouse}, parent)
{
}

Txzrq5::Txzrq5(QWidget *parent)
    : RadioPeriodDialog(QStringLiteral("Txzrq5"), 0,
                        {QStringLiteral("销售、销售退货、收款单"),
                         QStringLiteral("POS零售、零售退货单"),
                         QStringLiteral("进货、进货退货、付款单")},
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, parent)
{
}

Txzrq6::Txzrq6(QWidget *parent)
    : ChooserPeriodDialog(QStringLiteral("Txzrq6"), 0, 4,
                          {ChooserKind::Handler, ChooserKind::Department}, parent)
{
}

namespace {

// The dialog lives on the stack only while it runs. What it chose reaches the caller only through
// the shared state its writeResults fills.
template<typename Dialog>
void showDialog()
{
    Dialog dialog;
    dialog.exec();
}

} // namespace

// Each dialog is registered under its class name, with showDialog as the way it is opened.
JXC_REGISTER_WINDOW(Txzrq1, showDialog<Txzrq1>)
JXC_REGISTER_WINDOW(Txzrq2, showDialog<Txzrq2>)
JXC_REGISTER_WINDOW(Txzrq3, showDialog<Txzrq3>)
JXC_REGISTER_WINDOW(Txzrq4, showDialog<Txzrq4>)
JXC_REGISTER_WINDOW(Txzrq5, showDialog<Txzrq5>)
JXC_REGISTER_WINDOW(Txzrq6, showDialog<Txzrq6>)

} // namespace ledgers::forms
