#pragma once

#include "documents/document_service.h"
#include "save_drill.h"
#include "support/account_fixture.h"

namespace bench {

// Points the test account sets at `backend`; false when it cannot be used (PostgreSQL
// needs JXC_PG_PORT).
inline bool useBackend(db::Backend backend)
{
    qputenv("JXC_TEST_BACKEND", backend == db::Backend::Postgres ? "postgres" : "sqlite");
    return testsupport::testBackendAvailable();
}

// A fresh account set of the current backend stocked for many sales, with a document
// service on it.
class Shop
{
public:
    Shop()
        : m_service(m_set.conn(), testsupport::drillSettings())
    {
        testsupport::stockDrillShop(m_set.conn());
    }

    testsupport::AccountSet &set() { return m_set; }
    documents::DocumentService &service() { return m_service; }

    // A checked sale of 10 lines (nine average-cost goods and one batch goods, 1 each at
    // 4), half of it paid in cash, the rest on credit.
    documents::Document checkedSale()
    {
        return testsupport::drillDocument(m_service, 4, 10, 20);
    }

private:
    testsupport::AccountSet m_set;
    documents::DocumentService m_service;
};

} // namespace bench
