#include "db/connection.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// The rows of exec are read only through their checked next(): they are no query that a
// plain loop could walk, nor become one.
static_assert(std::is_same_v<decltype(std::declval<db::Connection &>().exec(QString())), db::Rows>);
static_assert(!std::is_convertible_v<db::Rows, QSqlQuery>);
static_assert(!std::is_constructible_v<QSqlQuery, db::Rows>);
static_assert(!std::is_constructible_v<QSqlQuery, const db::Rows &>);

namespace {

// No code outside the connection holds a QSqlQuery of its own: a loop over one would end
// quietly where a read fails midway, with the error only in lastError(). Every read goes
// through Connection (exec, rows, scalar, firstRow) or RowStream, which throw instead.
TEST(ReadLoops, OnlyTheConnectionHoldsAQuery)
{
    const QString src = QStringLiteral(JXC_SOURCE_DIR "/src");
    const QStringList allowed{QStringLiteral("db/connection.h"), QStringLiteral("db/connection.cpp")};
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*<QSqlQuery>"));
    const QRegularExpression comment(QStringLiteral("^\\s*//"));
    QStringList found;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(src.size() + 1);
        ++files;
        if (allowed.contains(name))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.contains(QLatin1String("QSqlQuery")) && !include.match(line).hasMatch()
                && !comment.match(line).hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(line.trimmed());
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
