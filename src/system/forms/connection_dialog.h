#pragma once

#include "system/forms/server_fields.h"

namespace core::forms {

// The connection dialog "设置数据库链接": "连接" reaches the server with the fields and, on
// success, keeps the connection as the program's account-set store, writes the fields to
// the ini and sets LoginResult "1". "取消" leaves LoginResult as the caller set it.
class Tlogin : public ServerFieldsDialog
{
    Q_OBJECT

public:
    explicit Tlogin(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void connectClicked();
    bool m_filled = false;
};

} // namespace core::forms
