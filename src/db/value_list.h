#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <utility>

namespace db {

class Connection;

// "`expression` is one of `values`", the values bound as one parameter however many they
// are: an array of `serverType` on a server ("= ANY"), a JSON array on SQLite. For texts
// and whole numbers; the comparison is the expression's own (a case-blind column stays
// case-blind). The condition's text and its one parameter.
std::pair<QString, QVariant> oneOf(const Connection &conn, const QString &expression,
                                   const QVariantList &values, const QString &serverType);

} // namespace db
