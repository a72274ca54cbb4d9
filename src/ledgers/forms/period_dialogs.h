#pragma once

#include "ledgers/forms/code_chooser.h"
#include "ui/period_dialog.h"

#include <QList>

class QRadioButton;

namespace ledgers::forms {

// The period dialogs of the ledger and statistics windows: the shared period dialog with
// one group of choices each. Each keeps its own dates for the run; the radio buttons are
// kept for the run as well, the choosers start on "all" at every showing. Results:
//   Txzrq1  Result3 "ys" (应收账款) or "yf" (应付帐款)                DialogResult 3
//   Txzrq2  Result3 partner                                           DialogResult 3
//   Txzrq3  Result3..7 partner, goods, warehouse, handler, department DialogResult 7
//   Txzrq4  Result3 warehouse                                         DialogResult 3
//   Txzrq5  Result3 "1", "2" or "3" (the radio chosen); default: the day itself  3
//   Txzrq6  Result3 handler, Result4 department; default: the day itself         4
// Result1 and Result2 are the dates ("yyyy-MM-dd") in every one; an empty chooser gives
// an empty code.

// The members with choosers only.
class ChooserPeriodDialog : public ui::Txzrq
{
    Q_OBJECT

public:
    // The chooser of `kind`; nullptr when the dialog has none.
    CodeChooser *chooser(ChooserKind kind) const;
    const QList<CodeChooser *> &choosers() const { return m_choosers; }

protected:
    ChooserPeriodDialog(const QString &kind, int daysBack, int accepted,
                        const QList<ChooserKind> &choosers, QWidget *parent);

    void resetChoices() override;
    // Result3 onwards: the codes of the choosers in their order.
    void writeResults(core::SharedState &state) override;

private:
    QList<CodeChooser *> m_choosers;
};

// The members with radio buttons only; the choice is kept for the run.
class RadioPeriodDialog : public ui::Txzrq
{
    Q_OBJECT

public:
    const QList<QRadioButton *> &radios() const { return m_radios; }
    int chosen() const;

    void done(int result) override;

protected:
    RadioPeriodDialog(const QString &kind, int daysBack, const QStringList &captions,
                      const QStringList &values, QWidget *parent);

    // Result3: the value of the radio chosen.
    void writeResults(core::SharedState &state) override;

private:
    QString m_kind;
    QStringList m_values;
    QList<QRadioButton *> m_radios;
};

class Txzrq1 : public RadioPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq1(QWidget *parent = nullptr);
};

class Txzrq2 : public ChooserPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq2(QWidget *parent = nullptr);
};

class Txzrq3 : public ChooserPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq3(QWidget *parent = nullptr);
};

class Txzrq4 : public ChooserPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq4(QWidget *parent = nullptr);
};

class Txzrq5 : public RadioPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq5(QWidget *parent = nullptr);
};

class Txzrq6 : public ChooserPeriodDialog
{
    Q_OBJECT

public:
    explicit Txzrq6(QWidget *parent = nullptr);
};

// Forgets the radio choices kept for the run (tests; a new run starts so). The dates
// are forgotten by ui::Txzrq::forgetKeptDates().
void forgetKeptPeriodChoices();

} // namespace ledgers::forms
