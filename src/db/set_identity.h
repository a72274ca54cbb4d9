#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {

class Connection;

// A set's identity (ztxx.ztid): 32 hexadecimal digits that no other set shares, by which
// every set that receives one of this set's documents recognises it. It lives as long as
// one life of the set: made anew when the set is created, reset, cleaned up or restored,
// for the documents it makes from then on. The documents it holds keep the identity they
// were made under: the set keeps each identity it had with the first document id made
// under it (table ztbs), so that a restored set's older documents are still recognised
// wherever they went, and its new ones (whose ids and numbers may repeat those made after
// the backup) never pass for them.

// The set's identity now. Made on first use in a set that has none yet.
QString accountSetIdentity(Connection &conn);
// Begins a new life of the set: a new identity, shared with no set before, for the
// documents it makes from now on (from the id after its highest); the documents it holds
// keep theirs, and the lives that hold none end (a reset, a cleanup: what they made was
// thrown away). Inside the caller's transaction, or in one of its own.
void renewAccountSetIdentity(Connection &conn);

// The identities of the lives the set made itself, read from the set a restore is about to
// replace; nothing where they cannot be read (a set too damaged to open, or one that never
// had an identity).
std::optional<QStringList> lifeIdentitiesMadeHere(Connection &conn);
// Begins the life of a set just restored from a backup, as renewAccountSetIdentity. The
// backup's lives that the set did not make itself (`before`, lifeIdentitiesMadeHere; all
// of them for another set's backup) went on in the set that made them: documents made
// there after the backup are that set's, not lost documents of this one. Nothing is
// changed in the backup's lives where `before` is not known. The backup's lives that hold
// none of its documents are kept all the same (under a first id below 1, covering no id):
// what the set made in them after the backup is its own, lost with the restore.
void beginRestoredLife(Connection &conn, const std::optional<QStringList> &before);

// The identities of the set's lives, read once.
class SetIdentities
{
public:
    explicit SetIdentities(Connection &conn);
    // The identity the set's own document `id` was made under; empty for none.
    QString of(qint64 id) const;
    // Whether the set had `identity` in one of its lives.
    bool isOwn(const QString &identity) const;
    // Whether the set's own document `id`, if it held one, was made under `identity`.
    bool covers(const QString &identity, qint64 id) const;
    // Whether a document naming `identity` and `id` as where it was made is one of this
    // set's, held or lost: a life of `identity` holds `id`, or the set made a life under
    // `identity` itself (not one it took from another set's backup, which went on there).
    bool claims(const QString &identity, qint64 id) const;

private:
    struct Life
    {
        qint64 first;  // the first document id made under it
        QString identity;
        bool shared;  // taken from another set's backup, and gone on in that set
    };
    // The life that document `id` was made in; nullptr before the first.
    const Life *lifeOf(qint64 id) const;

    std::vector<Life> m_lives;  // by first id
};

} // namespace db
