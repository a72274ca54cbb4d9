#pragma once

#include "masterdata/forms/code_name_picker.h"

class QPushButton;

namespace masterdata::forms {

class MasterTreeView;

// Twldwbmcx "单位查询": the partner picker. The code/name protocol over the active
// partners (code on 20 characters, name on 60) with the receivable balance (shown while
// ShowBalanceInPicker is on) and the region tree, whose double-click filters the rows to
// a region and the regions below it. 新增 opens the partner editor and lands on the new
// partner; 单位详情 shows the current partner read-only.
class Twldwbmcx : public CodeNamePicker
{
    Q_OBJECT

public:
    explicit Twldwbmcx(db::Connection &conn, QWidget *parent = nullptr);

    MasterTreeView *tree() const { return m_tree; }
    QPushButton *detailButton() const { return m_detail; }

public Q_SLOTS:
    void filterByCategory(const QString &code);
    void showDetail();

protected:
    void showEvent(QShowEvent *event) override;
    void showRows() override;

private:
    db::Connection &m_conn;
    MasterTreeView *m_tree;
    QPushButton *m_detail;
};

} // namespace masterdata::forms
