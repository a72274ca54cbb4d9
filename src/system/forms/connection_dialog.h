#pragma once

#include "system/forms/server_fields.h"

class QLabel;

namespace core::forms {

// The connection dialog "设置数据库链接": "连接" reaches the server with the fields and, on
// success, keeps the connection as the program's account-set store, writes the fields to
// the ini and sets LoginResult "1". "取消" leaves LoginResult as the caller set it. Why the
// last connection failed (the start-up's, or its own 连接's) stands under the fields.
class Tlogin : public ServerFieldsDialog
{
    Q_OBJECT

public:
    explicit Tlogin(QWidget *parent = nullptr);

    // Shows why the connection failed: "数据库连接失败！" with `failure` (a db::DbError's
    // message) below it.
    void showFailure(const QString &failure);
    QLabel *failureLabel() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectClicked();
    bool m_filled = false;
    QLabel *m_failure;
};

} // namespace core::forms
