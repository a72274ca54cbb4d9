#pragma once

#include "masterdata/member_cards.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {
class DataGrid;
}

namespace masterdata::forms {

// Thyk2 "查询条件": card number and holder's name, each "contains". The boxes keep
// their text from one use to the next.
class Thyk2 : public QDialog
{
    Q_OBJECT

public:
    explicit Thyk2(QWidget *parent = nullptr);

    BoundStatement statement() const;
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }

    void done(int r) override;

private:
    QLineEdit *m_number;
    QLineEdit *m_name;
};

// Thyk "会员卡管理": the member cards with 查询, 增加, 修改, 删除, 清除消费, 停用,
// 打印预览 and 返回 (double-click or Enter on the grid = 修改). 清除消费 and 停用 change
// only their own columns of the card, and only while those still hold what the list shows,
// so that purchases posted meanwhile stay and a change made meanwhile is told.
class Thyk : public QDialog
{
    Q_OBJECT

public:
    explicit Thyk(db::Connection &conn, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &text) const;
    QString currentNumber() const;
    void reload(const QString &number = {});
    void setStatement(const BoundStatement &statement);

public Q_SLOTS:
    void query();
    void addCard();
    void editCard();
    void deleteCard();
    void clearConsumption();
    void toggleDisabled();
    void printPreview();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(EditorMode mode, const QString &number);
    // The current card as the list shows it: its number, flag and purchase columns.
    MemberCard shownCard() const;
    // Writes the current card through `write`, given the card as shown.
    void writeShown(const std::function<core::RowWrite(const MemberCard &)> &write);

    db::Connection &m_conn;
    MemberCardStore m_store;
    BoundStatement m_statement;
    ui::DataGrid *m_grid;
    QList<QPushButton *> m_buttons;
};

} // namespace masterdata::forms
