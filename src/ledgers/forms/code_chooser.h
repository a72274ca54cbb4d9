#pragma once

#include <QLabel>
#include <QString>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ledgers::forms {

// What a chooser chooses; each kind has its label, its text for "all" and its picker.
enum class ChooserKind { Partner, Goods, Warehouse, Handler, Department };

// A label that reports a click (the choosers' reset labels, with a hand cursor).
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(const QString &text, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The chooser of the period dialogs and of the list windows: a label that resets the
// choice to "all", a read-only box showing the chosen name, and the chosen code behind
// it (empty for all). Its button (also F4, Alt+Down or Space in the box) empties Param1
// (for goods it also hands the current code in Param2), shows the master's picker through
// the window registry and takes Result1 (code) and Result2 (name) when the picker leaves
// DialogResult above 0; either way DialogResult is 0 again afterwards, so that a pick never
// reads as the acceptance of the dialog around it. Delete in the box resets it as the
// label does.
class CodeChooser : public QWidget
{
    Q_OBJECT

public:
    explicit CodeChooser(ChooserKind kind, QWidget *parent = nullptr);

    ChooserKind kind() const { return m_kind; }
    ClickLabel *label() const { return m_label; }
    QLineEdit *nameBox() const { return m_name; }
    QToolButton *button() const { return m_button; }

    // The chosen code (empty: all) and the name shown for it.
    QString code() const { return m_code; }
    QString name() const;

    // The code empty and the reset text shown ("全部单位", "全体人员", ...).
    void reset();
    void setChoice(const QString &code, const QString &name);
    // Runs the picker as the button does.
    void pick();
    // Where the focus goes once the picker closes (the window's grid); without one it
    // comes back to the chooser.
    void setFocusAfterPick(QWidget *target) { m_afterPick = target; }

    // The picker's window class ("Twldwbmcx", "Tspbmcx", ...), the label's caption and
    // the reset text of a kind.
    static QString pickerName(ChooserKind kind);
    static QString labelText(ChooserKind kind);
    static QString resetText(ChooserKind kind);

Q_SIGNALS:
    // The shown text changed (a pick or a reset): list windows reload or filter on it.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ChooserKind m_kind;
    QString m_code;
    ClickLabel *m_label;
    QLineEdit *m_name;
    QToolButton *m_button;
    QPointer<QWidget> m_afterPick;
};

} // namespace ledgers::forms
