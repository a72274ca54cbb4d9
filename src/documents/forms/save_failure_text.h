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

// What a window tells when what follows a committed save failed (%2, what did not happen:
// a new document, a print; %3 why): the document is saved under its number (%1) and the
// window has left it, so that it is never saved twice.
inline const QString SavedButNotAfterMessage
    = QStringLiteral("单据已经保存（单号 %1），不会重复保存。之后%2没有完成：%3");
inline const QString NewDocumentStep = QStringLiteral("准备新单据");
inline const QString PrintStep = QStringLiteral("打印");

// The question before the window saves a document shown as the stored one after a cut save
// (%1 its number): a yes adds a second document beside it.
inline const QString SecondDocumentQuestion
    = QStringLiteral("单据 %1 已经保存。再保存会按窗口中现在的内容另外增加一张单据，"
                     "原单据不变。确实要另外增加一张单据吗？");

// The message of a save (保存, 红冲, a stop or a new settlement of a document) that did not
// write: `layerMessage`, what the document layer said (NotSavedMessage when it said
// nothing), or NotSavedConnectionLostMessage in place of NotSavedMessage when `conn` is a
// server connection found lost. A refusal keeps its own words.
QString notSavedText(const QString &layerMessage, const db::Connection &conn);

} // namespace documents::forms
