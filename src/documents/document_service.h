#pragma once

#include "documents/document_model.h"
#include "documents/document_policy.h"

#include <QString>

#include <optional>

namespace core {
class RightsCache;
}
namespace db {
class Connection;
}

namespace documents {

// How a save or a red reversal ended.
struct SaveResult
{
    enum class Status {
        Saved,    // committed
        Refused,  // a posting or a re-check refused: nothing was written; `message` says why
        Failed,   // a database error: nothing was written; `message` is NotSavedMessage
    };
    Status status = Status::Failed;
    QString message;
    qint64 id = 0;       // the id of the saved document or of the reversal
    QString djbh;        // its number
    int line = -1;       // Refused by a line posting: the index of that line in the lines
                         // of the document saved (blank lines counted) or reversed

    // Saved is an earlier save of the document, whose COMMIT's answer was lost, found stored
    // now, while the document had been changed since: the changes were not saved (message),
    // and the document holds the version stored again.
    bool earlier = false;

    bool saved() const { return status == Status::Saved; }
};

// Our texts for what the layer refuses beyond the checks.
inline const QString NotSavedMessage =
    QStringLiteral("数据库出错，单据没有保存，请检查后重新保存。");
// A save that waited for another workstation's save longer than the limit.
inline const QString BusySaveMessage =
    QStringLiteral("另一个工作站正在保存，本单等候过久没有保存，录入的内容都还在，请稍后再保存。");
inline const QString UnsettledSaveMessage =
    QStringLiteral("保存时与数据库服务器的连接中断，无法确定单据是否已经保存。"
                   "服务器恢复后请再按保存：先查明这张单据是否已经保存，不会重复保存。");
// The word when 保存 finds that the earlier save, cut off at its COMMIT, is stored, and the
// document was changed since.
inline const QString EarlierSaveKeptMessage =
    QStringLiteral("上次保存已经成功（单号 %1），之后对这张单据的改动没有保存。"
                   "窗口中现在是已经保存的这张单据；如需更正，请将它冲红后重新开单。");
inline const QString BadNumberMessage =
    QStringLiteral("单据中有无法保存的数值（超出范围），单据没有保存。");
inline const QString AlreadyReversedMessage =
    QStringLiteral("该单据已经冲红（可能是其他工作站刚刚冲红），不能再次冲红。");
inline const QString ReversalNotReversibleMessage =
    QStringLiteral("红字反冲单据不能再冲红。");
inline const QString DocumentMissingMessage = QStringLiteral("单据不存在，可能已被删除。");
inline const QString NoPolicyMessage = QStringLiteral("这种单据不能在这里保存。");
inline const QString ImportedDocumentMessage =
    QStringLiteral("该单据是从收银台导入的，没有在本账套记账，不能红冲、重新结算或修改。");
inline const QString NotResettlableMessage =
    QStringLiteral("已冲红或红字反冲的单据不能重新结算。");

// Questions the windows ask before a save and a red reversal (through core::ConfirmYesNo
// and core::ConfirmDefaultNo).
inline const QString SaveQuestion = QStringLiteral("     确认保存  ?   ");
inline const QString ReverseQuestion = QStringLiteral("自动产生一张红冲票，是否继续？");

// The one document layer: every window and desk that saves a posted document (trade, stock,
// money, retail, point of sale) checks, saves, reverses and browses it here. The rules of
// each type come from its DocumentPolicy.
//
// A save runs in one write transaction: the document id first (which locks the header
// table until the end, so that saves from several workstations queue there), then the
// number of the document's date, the postings of the lines and of the header, then the
// header and line rows. A refused posting or a database error rolls all of it back.
class DocumentService
{
public:
    DocumentService(db::Connection &conn, DocumentSettings settings);

    db::Connection &connection() { return m_conn; }
    const DocumentSettings &settings() const { return m_settings; }
    void setSettings(const DocumentSettings &settings) { m_settings = settings; }

    // An empty new document of type `djlx`: business date, print format "自定义", the maker,
    // nothing paid, a provisional number of the business date (the save numbers it anew)
    // and the type's own defaults. No lines.
    Document newDocument(int djlx);

    // Document `id` with its lines (by line number) and the goods cache filled; nothing
    // when there is no such document.
    std::optional<Document> load(qint64 id);

    // The save check, in its fixed order: dates, partner, warehouse, the type's header
    // fields, department, handler, amount paid and account, each line with goods
    // (quantity, price, the type's line check; then hh := its number among the lines with
    // goods), at least one line, the totals (je, and ye where the type keeps it), the
    // type's document check. The questions of the type go through the prompt port; a No
    // refuses without a message. Fills the goods cache for the lines.
    std::optional<CheckFailure> check(Document &doc);

    // Saves a checked document. On success the document holds its id and final number and
    // only its lines with goods, numbered 1..n; otherwise it is left as it was.
    //
    // A save whose COMMIT was cut off with the server connection, with the server not to be
    // asked how it ended, fails with UnsettledSaveMessage and leaves the document marked
    // (Document::unsettled). The next save of the marked document looks the save's mark up
    // first: a committed save is reported saved as it was written, without saving again
    // (when the document was changed since, with SaveResult::earlier and
    // EarlierSaveKeptMessage, the document put back to what was stored); an undone one is
    // saved anew; while the server cannot tell, nothing is saved.
    SaveResult save(Document &doc);
    // The first step of that save alone, for a desk that checks more of its own before it
    // saves (the till's stock): nothing when the document carries no cut save or the server
    // undid it (the mark is then taken off and the document is to be saved anew); otherwise
    // the save's result, saved as it was written or failed with UnsettledSaveMessage.
    std::optional<SaveResult> settle(Document &doc);

    // check and save by a policy of the caller's own for the document's type: a desk that
    // posts a type by rules of its own (the till's stock-out never goes below zero). Its
    // documents are reversed by the type's registered policy like any other.
    std::optional<CheckFailure> check(Document &doc, const DocumentPolicy &policy);
    SaveResult save(Document &doc, const DocumentPolicy &policy);

    // Red reversal of document `id`: a reversal document with the same number, the business
    // date, "（红字反冲）" and negated values, posted like the save so that the postings undo
    // it, and the document flagged reversed. Refused (nothing written) when the document is
    // a reversal or has been reversed meanwhile, as read inside the transaction, and when
    // `rights` hold neither the right of the document's type nor `openerRight` (the right of
    // the query that opened it, empty when none): the rights that enable the 红冲 command.
    SaveResult reverse(qint64 id, const core::RightsCache &rights,
                       const QString &openerRight = QString());

    // Settles saved document `id` anew with `lines` (its other lines, e.g. the settlements
    // of a payment): in one transaction the settlement saved is taken back and the new one
    // posted, so that either both happen or neither does. Header and header postings stay
    // as saved. Refused when the document is a reversal, has been reversed or its type
    // keeps no such lines, as read inside the transaction, and without the rights that
    // allow a reversal (see reverse).
    SaveResult resettle(qint64 id, const QVector<DocumentLine> &lines,
                        const core::RightsCache &rights, const QString &openerRight = QString());

    // The id of the document of the same type before or after `id`; nothing at either end.
    std::optional<qint64> previousId(int djlx, qint64 id);
    std::optional<qint64> nextId(int djlx, qint64 id);

    // ---- orders (order type 1 purchase, 2 sales; order_policies.h) ----
    // An empty new order: order and delivery date the business date, the maker, open, a
    // provisional number of the business date.
    Document newOrder(int orderType);
    // Order `id` with its lines and the goods cache filled; nothing when there is none.
    std::optional<Document> loadOrder(qint64 id);
    // The save check of an order: dates, partner, handler where required, the lines.
    std::optional<CheckFailure> checkOrder(Document &order);
    // Saves a checked order in one write transaction. A new one (id 0) takes the next order
    // id first (one sequence for both types) and the number of its type and date. A saved
    // one is rewritten in place only while it is still open as read inside the transaction:
    // once a delivery took it over or it was stopped, the save is refused with
    // OrderTakenOverMessage and nothing changes, so that deliveries keep the lines they name.
    // Refused, nothing written, when `rights` hold none of the order type's rights
    // (orderRights): whichever window opened the order, only they allow writing it.
    SaveResult saveOrder(Document &order, const core::RightsCache &rights);
    // Stops order `id` (complete without delivery); refused when it is complete already,
    // and without the rights of its type as for saveOrder.
    SaveResult stopOrder(qint64 id, const core::RightsCache &rights);
    std::optional<qint64> previousOrderId(int orderType, qint64 id);
    std::optional<qint64> nextOrderId(int orderType, qint64 id);

private:
    // The save check; `asking` false leaves out what may ask a question (the type's line
    // and document checks) and the lookups of the codes, which the save makes inside its
    // transaction.
    std::optional<CheckFailure> checkDocument(Document &doc, const DocumentPolicy &policy,
                                              bool asking);
    // Checks a line's entered numbers, computes its derived values by the type's
    // arithmetic and checks them.
    std::optional<CheckFailure> derive(DocumentLine &line, int index,
                                       const DocumentPolicy &policy);

    db::Connection &m_conn;
    DocumentSettings m_settings;
};

// Whether the 红冲 button of a window is enabled: only in the opening mode that allows it
// (2), on a document that is neither reversed nor a reversal, for an operator holding the
// right of the document's type or, when a query opened it, that query's right
// (`openerRight`, empty when none).
bool reversalAllowed(const DocumentHeader &header, int openMode, const core::RightsCache &rights,
                     const QString &openerRight = QString());

} // namespace documents
