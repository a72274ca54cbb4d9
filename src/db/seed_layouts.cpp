#include "db/seed_data.h"

namespace db::seed {

const QVector<LayoutRow> &layoutRows()
{
    static const QVector<LayoutRow> rows{};
    return rows;
}

} // namespace db::seed
