#pragma once

#include "system/forms/server_fields.h"

#include <QString>

namespace core::forms {

// What "保存" says once the settings are written.
inline const QString SavedForNextStartMessage =
    QStringLiteral("数据库连接设置已保存，下次启动程序时使用新的连接。");

// The connection-settings window "数据库链接设置": "保存" writes the fields to the ini
// without trying them and says that they take effect at the next start.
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
