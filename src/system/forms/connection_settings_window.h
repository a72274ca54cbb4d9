#pragma once

#include "system/forms/server_fields.h"

namespace core::forms {

// The connection-settings window "数据库链接设置": "保存" writes the fields to the ini
// without trying them; they take effect at the next start.
class Tloginpz : public ServerFieldsDialog
{
    Q_OBJECT

public:
    explicit Tloginpz(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveClicked();
    bool m_filled = false;
};

} // namespace core::forms
