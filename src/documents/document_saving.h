#pragma once

#include "documents/document_model.h"
#include "documents/document_service.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace db {
class Connection;
struct SaveMark;
} // namespace db

// The saving transaction the document service's saves, reversals, re-settlements and orders
// share, and how their results are made.
namespace documents::saving {

SaveResult refused(const QString &message, int line = -1);
SaveResult failed(const QString &message);

// After a committed save: the entered document takes the id, number and numbered lines it
// was saved with.
SaveResult takeSaved(Document &doc, const Document &saved);

// Runs a saving transaction. Nothing when it committed; otherwise how it ended: `refusal`
// (filled in by the body) when the body refused, or a failure for a value that cannot be
// stored or a database error.
// `unsettled`, when given, receives the mark of a COMMIT cut off with the connection whose
// outcome could not be found out (an invalid one otherwise).
std::optional<SaveResult> runSaving(db::Connection &conn, const std::function<bool()> &body,
                                    const SaveResult &refusal, db::SaveMark *unsettled = nullptr);

// The lines that name goods, in their order.
QVector<DocumentLine> withGoods(const QVector<DocumentLine> &lines);

} // namespace documents::saving
