#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace documents::forms {

// What a save that wrote nothing for a database failure tells, when the connection to the
// server was found lost: the lost connection, that the entries are kept, and what to do.
inline const QString NotSavedConnectionLostMessage
    = QStringLiteral("与数据库服务器的连接断开了，单据没有保存。输入的内容都还在："
                     "请等服务器恢复后再保存；一直连不上时，请找系统管理员。");

// The message of a save (保存, 红冲, a stop or a new settlement of a document) that did not
// write: `layerMessage`, what the document layer said (NotSavedMessage when it said
// nothing), or NotSavedConnectionLostMessage in place of NotSavedMessage when `conn` is a
// server connection found lost. A refusal keeps its own words.
QString notSavedText(const QString &layerMessage, const db::Connection &conn);

} // namespace documents::forms
