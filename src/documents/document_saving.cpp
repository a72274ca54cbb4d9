/*
 * Shapes the results a document save can end with and runs the save's write transaction. runSaving
 * maps each way the transaction ends (commit, the body's refusal, an unsettled COMMIT, a bad
 * value, a database error) to a SaveResult built by refused or failed. takeSaved copies a
 * committed document back into the entered one, and withGoods drops blank lines before a save.
 */
#include "documents/document_saving.h"

#include "core/numeric.h"
#include "db/answer_wait.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "db/server_limits.h"
#include "documents/document_store.h"

namespace documents::saving {

SaveResult refused(const QString &message, int line)
{
    SaveResult r;
    r.status = SaveResult::Status::Refused;
    r.message = message;
    r.line = line;
    return r;
}

SaveResult failed(const QString &message)
{
    SaveResult r;
    r.status = SaveResult::Status::Failed;
    r.message = message;
    return r;
}

SaveResult takeSaved(Document &doc, const Document &saved)
{
    // Header and lines are replaced whole, so blank lines the operator left are gone after a save
    // built from withGoods.
    doc.header = saved.header;
    doc.lines = saved.lines;
    SaveResult r;
    r.status = SaveResult::Status::Saved;
    r.id = saved.header.id;
    r.djbh = saved.header.djbh;
    return r;
}

// `refusal` is read only after the body returns false, so a SaveResult the body fills by reference
// is returned as it left it.
std::optional<SaveResult> runSaving(db::Connection &conn, const std::function<bool()> &body,
                                    const SaveResult &refusal, db::SaveMark *unsettled)
{
    try {
        // The answer wait stays bounded for as long as this object lives, which covers the whole
        // transaction with its retries.
        const db::BoundedAnswers bounded(db::serverLimits().saveAnswerWaitMs,
                                         QStringLiteral("保存单据"));
        if (!db::runInWriteTransaction(conn, body))
            return refusal;
    } catch (const db::CommitUnresolvedError &e) {
        // Only an unresolved COMMIT writes the mark; every other ending leaves `unsettled` as the
        // caller passed it.
        if (unsettled)
            *unsettled = e.mark();
        return failed(UnsettledSaveMessage);
    } catch (const PostingRefused &e) {
        return refused(e.message());
    } catch (const BadValueError &) {
        return failed(BadNumberMessage);
    } catch (const core::InvalidNumber &) {
        return failed(BadNumberMessage);
    } catch (const db::DbError &e) {
        // A value the server finds beyond its column (a derived one, such as an average
        // cost) is the refusal the program's own rounding gives it.
        if (e.code() == QLatin1String("22003"))
            return failed(BadNumberMessage);
        // Another workstation's save held the id lock longer than the wait limit.
        if (db::failureKind(conn.backend(), e.code(), e.message()) == db::FailureKind::Busy)
            return failed(BusySaveMessage);
        return failed(NotSavedMessage);
    }
    // Nothing returned means the body returned true and the transaction committed.
    return std::nullopt;
}

QVector<DocumentLine> withGoods(const QVector<DocumentLine> &lines)
{
    QVector<DocumentLine> kept;
    for (const DocumentLine &line : lines) {
        if (!line.isBlank())
            kept << line;
    }
    return kept;
}

} // namespace documents::saving
