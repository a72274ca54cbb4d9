/*
 * Checks that readSyncSettings reads Sync/IntegrityKey as a 16-bit number after trimming spaces,
 * and takes 816 when the key is missing, empty, negative, not a number or above 65535. It also
 * checks that Sync/CentralSet is trimmed. The reader looks up "section/key" in a hash and returns
 * the default given when the key is absent.
 */
#include "pos/exchange/sync_settings.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

TEST(SyncSettings, KeyFallsBackToItsDefaultUnlessASixteenBitNumber)
{
    const struct
    {
        const char *key;  // nullptr: not in the file
        quint16 expected;
    } cases[] = {
        {nullptr, 816}, {"4711", 4711}, {" 17 ", 17}, {"0", 0}, {"65535", 65535},
        {"65536", 816}, {"-1", 816},    {"abc", 816}, {"", 816},
    };
    for (const auto &c : cases) {
        QHash<QString, QString> file{{QStringLiteral("Sync/CentralSet"), QStringLiteral(" HQ ")}};
        if (c.key)
            file.insert(QStringLiteral("Sync/IntegrityKey"), QString::fromLatin1(c.key));
        const pos::SyncSettings s = pos::readSyncSettings(
            [&](const QString &section, const QString &key, const QString &def) {
                return file.value(section + QLatin1Char('/') + key, def);
            });
        EXPECT_EQ(s.integrityKey, c.expected) << (c.key ? c.key : "(none)");
        EXPECT_EQ(s.centralSet, QStringLiteral("HQ"));
    }
}

} // namespace
