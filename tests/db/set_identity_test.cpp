#include "db/account_set_store.h"
#include "db/set_identity.h"
#include "support/account_fixture.h"
#include "support/stored_sets.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A document of the set's own with id `id` (what the identity follows is the id alone).
void addDocument(db::Connection &conn, qint64 id)
{
    conn.execute(QStringLiteral("INSERT INTO prindx (id, djlx, djbh, rq, je) "
                                "VALUES (?, 4, ?, '2026-12-01', 1)"),
                 {id, QStringLiteral("XS-2026-12-01-%1").arg(id)});
}

// The identities of documents `ids`, each as the letter of the life it was made in (in the
// order the lives are met), "-" for none: "AAB" for three documents, two of a first life.
QString livesOf(db::Connection &conn, const QList<qint64> &ids)
{
    const db::SetIdentities identities(conn);
    QStringList seen;
    QString out;
    for (const qint64 id : ids) {
        const QString identity = identities.of(id);
        if (identity.isEmpty()) {
            out += QLatin1Char('-');
            continue;
        }
        if (!seen.contains(identity))
            seen << identity;
        out += QChar(char16_t(u'A' + seen.indexOf(identity)));
    }
    return out;
}

using SetLives = testsupport::AccountTest;

// A set's documents keep the identity of the life they were made in; a new life covers the
// ids from the one after the highest on. Lives whose documents are all gone end.
TEST_F(SetLives, DocumentsKeepTheIdentityTheyWereMadeUnder)
{
    const QString first = db::accountSetIdentity(conn());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch());
    for (qint64 id = 1; id <= 3; ++id)
        addDocument(conn(), id);
    EXPECT_EQ(livesOf(conn(), {1, 3, 4}), QStringLiteral("AAA"));

    db::renewAccountSetIdentity(conn());
    const QString second = db::accountSetIdentity(conn());
    EXPECT_NE(second, first);
    addDocument(conn(), 4);
    EXPECT_EQ(livesOf(conn(), {1, 3, 4, 9}), QStringLiteral("AABB"));
    {
        const db::SetIdentities identities(conn());
        EXPECT_EQ(identities.of(3), first);
        EXPECT_EQ(identities.of(4), second);
        const struct
        {
            QString identity;
            qint64 id;
            bool covers;
        } cases[] = {{first, 1, true}, {first, 3, true}, {first, 4, false},
                     {second, 3, false}, {second, 4, true}, {QString(), 1, false},
                     {QStringLiteral("0123456789abcdef0123456789abcdef"), 1, false}};
        for (const auto &c : cases)
            EXPECT_EQ(identities.covers(c.identity, c.id), c.covers)
                << c.identity.toStdString() << " " << c.id;
        EXPECT_TRUE(identities.isOwn(first));
        EXPECT_TRUE(identities.isOwn(second));
        EXPECT_FALSE(identities.isOwn(QString()));
    }

    // Document 4 gone again: the second life holds nothing any more, and the next begins
    // where it did.
    conn().execute(QStringLiteral("DELETE FROM prindx WHERE id = 4"));
    db::renewAccountSetIdentity(conn());
    const QString third = db::accountSetIdentity(conn());
    EXPECT_EQ(livesOf(conn(), {1, 3, 4}), QStringLiteral("AAB"));
    EXPECT_EQ(db::SetIdentities(conn()).of(4), third);
    EXPECT_FALSE(db::SetIdentities(conn()).isOwn(second));

    // Every document gone (a reset, a cleanup): one life from the first id on.
    conn().execute(QStringLiteral("DELETE FROM prindx"));
    db::renewAccountSetIdentity(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM ztbs")).toInt(), 1);
    EXPECT_EQ(db::SetIdentities(conn()).of(1), db::accountSetIdentity(conn()));
}

// A restore of a backup whose last life holds none of its documents (a backup taken before
// the set's first sale, or right after a restore) keeps that life: what the set made in it
// after the backup is its own, lost, and covered by no life; the documents made since under
// the same ids are the new life's. Restored again, the set keeps it still; a reset (every
// document thrown away) ends it with the others.
TEST_F(SetLives, RestoreKeepsTheBackupsLivesThatHoldNoDocument)
{
    const QString beforeFirstSale = db::accountSetIdentity(conn());
    db::beginRestoredLife(conn(), QStringList{beforeFirstSale});
    const QString restored = db::accountSetIdentity(conn());
    EXPECT_NE(restored, beforeFirstSale);
    addDocument(conn(), 1);
    {
        const db::SetIdentities identities(conn());
        EXPECT_TRUE(identities.claims(beforeFirstSale, 1));
        EXPECT_FALSE(identities.covers(beforeFirstSale, 1));
        EXPECT_EQ(identities.of(1), restored);
        EXPECT_TRUE(identities.covers(restored, 1));
    }

    db::beginRestoredLife(conn(), QStringList{beforeFirstSale, restored});
    const QString again = db::accountSetIdentity(conn());
    addDocument(conn(), 2);
    {
        const db::SetIdentities identities(conn());
        EXPECT_TRUE(identities.claims(beforeFirstSale, 2));
        EXPECT_EQ(livesOf(conn(), {1, 2}), QStringLiteral("AB"));
        EXPECT_EQ(identities.of(2), again);
    }

    conn().execute(QStringLiteral("DELETE FROM prindx"));
    db::renewAccountSetIdentity(conn());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT count(*) FROM ztbs")).toInt(), 1);
    const db::SetIdentities identities(conn());
    EXPECT_FALSE(identities.isOwn(beforeFirstSale));
    EXPECT_FALSE(identities.claims(beforeFirstSale, 1));
}

// Every restore begins a new life of the set, whoever's backup it is: the documents of the
// backup keep the identity they were made under, the documents made afterwards take a new
// one, and two installations that restore one backup make theirs under two.
TEST(SetLivesRestored, EveryRestoreGivesANewIdentityAndKeepsTheDocumentsOnes)
{
    if (!testsupport::testBackendAvailable())
        GTEST_SKIP() << "no PostgreSQL test server configured";
    const QString code = QStringLiteral("MD01");
    testsupport::StoredSets shop;
    auto conn = shop.create(code);
    addDocument(*conn, 1);
    addDocument(*conn, 2);
    const QString before = db::accountSetIdentity(*conn);
    const QString morning = shop.backup(*conn, code);
    addDocument(*conn, 3);

    conn = shop.restore(std::move(conn), code, morning);
    const QString restored = db::accountSetIdentity(*conn);
    EXPECT_NE(restored, before);
    EXPECT_EQ(db::SetIdentities(*conn).of(2), before);
    addDocument(*conn, 3);
    EXPECT_EQ(db::SetIdentities(*conn).of(3), restored);

    // Once more, over a set that made a document since.
    conn = shop.restore(std::move(conn), code, morning);
    const QString again = db::accountSetIdentity(*conn);
    EXPECT_NE(again, restored);
    EXPECT_EQ(livesOf(*conn, {1, 2, 3}), QStringLiteral("AAB"));
    EXPECT_EQ(db::SetIdentities(*conn).of(2), before);
    // Its own backup: what it made after it under the identity of then was its own.
    EXPECT_TRUE(db::SetIdentities(*conn).claims(before, 3));

    testsupport::StoredSets branch;
    auto other = branch.create(code);
    other = branch.restore(std::move(other), code, morning);
    const QString branchIdentity = db::accountSetIdentity(*other);
    EXPECT_NE(branchIdentity, before);
    EXPECT_NE(branchIdentity, again);
    EXPECT_EQ(db::SetIdentities(*other).of(2), before);
    EXPECT_EQ(db::SetIdentities(*other).of(3), branchIdentity);
    // Another set's backup: what that set made after it under its identity is that set's,
    // and stays so when the branch restores a backup of its own.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "restored from the other's" : "then from its own");
        const db::SetIdentities lives(*other);
        EXPECT_TRUE(lives.claims(before, 2));
        EXPECT_FALSE(lives.claims(before, 3));
        EXPECT_TRUE(lives.claims(db::accountSetIdentity(*other), 3));
        if (round == 0)
            other = branch.restore(std::move(other), code, branch.backup(*other, code));
    }
}

} // namespace
