#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace db {
class Connection;
}

namespace stockdocs {

// A bill of materials: a named list of goods, each going out of stock (a component,
// "出库") or into stock (a product, "入库"), with a quantity per set. Kept in `bomindex`
// (one row per list) and `bomdetail` (its lines, numbered 1..n).

constexpr int BomNameLength = 30;

struct BomList
{
    int id = 0;
    QString name;
};

struct BomLine
{
    QString spbm;   // goods code; empty: a blank line of the editor, ignored
    double sl = 0;  // quantity per set
    QString rkbz;   // "出库" or "入库"
};

struct BomDraft
{
    int id = 0;  // 0: a new list
    QString name;
    QVector<BomLine> lines;
};

// Where the editor puts the focus after a refusal.
enum class BomField { Name, Lines };

struct BomRefusal
{
    QString message;
    BomField field = BomField::Name;
    int line = -1;  // index into the draft's lines (BomField::Lines), -1 for none
};

// One line of a list as the list window shows it: the list line and the goods' describing
// columns (empty when the goods no longer exist).
struct BomLineView
{
    QString rkbz;
    QString spbm;
    QString spmc;
    QString spgg;
    QString spxh;
    QString jbdw;
    double sl = 0;
};

class BomStore
{
public:
    explicit BomStore(db::Connection &conn) : m_conn(conn) {}

    // Every list, by id.
    QVector<BomList> lists();
    // The lines of list `id` in line order, with the goods' describing columns.
    QVector<BomLineView> lineViews(int id);
    // List `id` for editing (lines in line order); nothing when there is no such list.
    std::optional<BomDraft> load(int id);

    // The editor's check: a name, and per line with goods a quantity above 0 and a flag;
    // at least one line with goods.
    static std::optional<BomRefusal> check(const BomDraft &draft);

    // Saves a checked draft in one write transaction and returns the list's id. A new list
    // takes its id under the write lock inside that transaction, so that two workstations
    // never share one. Blank lines are dropped and the lines renumbered 1..n; an edited
    // list's lines are replaced. Database errors throw db::DbError after the rollback.
    int save(const BomDraft &draft);

    // Deletes list `id` and its lines in one transaction.
    void remove(int id);

private:
    db::Connection &m_conn;
};

} // namespace stockdocs
