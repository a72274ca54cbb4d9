// Opening a document window: the document the shared state names, a new one or a saved
// one loaded, and the column layout the grid follows.

#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/document_types.h"
#include "core/master_lookup.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "documents/document_service.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/line_grid_view.h"
#include "documents/line_arithmetic.h"
#include "documents/order_policies.h"
#include "masterdata/forms/form_support.h"

namespace documents::forms {

// The document is opened from the shared state on the first exec; if that fails, Rejected is
// returned without the window ever showing.
int DocumentFrame::exec()
{
    if (!m_opened && !openFromShared())
        return QDialog::Rejected;
    return QDialog::exec();
}

void DocumentFrame::setVisible(bool visible)
{
    // A failed open keeps the window hidden, and since m_opened stays false, the next show tries
    // again; hiding always passes through.
    if (visible && !m_opened && !openFromShared())
        return;
    QDialog::setVisible(visible);
}

bool DocumentFrame::openFromShared()
{
    takeOpeningState();
    const core::SharedState &s = core::shared();
    // An OpenMode that documentOpenMode does not know opens a new document.
    m_mode = core::documentOpenMode(s.OpenMode).value_or(core::OpenNew);
    bool ok = false;
    const int type = s.Param1.toInt(&ok);
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(m_config.djlx);
    // A window serving several types takes its type from Param1.
    if (ok && info && !info->param1.isEmpty() && core::documentTypeInfo(type)
        && core::documentTypeInfo(type)->entryForm == info->entryForm) {
        m_doc.header.djlx = type;
    }
    // m_opened is set before loading, so showSaved treats the window as open and refreshes its
    // buttons itself; a missing document or a DbError sets it back to false.
    m_opened = true;
    try {
        applyLayout();
        if (m_mode == core::OpenNew)
            startNew();
        else if (!showSaved(s.OpenId))
            m_opened = false;
        if (m_opened)
            applyMode();
    } catch (const db::DbError &e) {
        m_opened = false;
        masterdata::forms::showDbError(e);
    }
    // The partner field gets focus only after a successful open.
    if (m_opened)
        focusPartner();
    return m_opened;
}

int DocumentFrame::columnLayout() const
{
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(djlx());
    // Order windows, types without a layout and ownLayout all use m_config.layout.
    return info && info->layout && !m_config.ownLayout ? *info->layout : m_config.layout;
}

QString DocumentFrame::reportKey() const
{
    const auto *info = m_config.order ? nullptr : core::documentTypeInfo(djlx());
    // Unlike columnLayout, this ignores ownLayout: any known type's reportKey wins.
    return info ? info->reportKey : m_config.reportKey;
}

bool DocumentFrame::entryOpen() const
{
    // An order opened only to be looked at (OpenMode 3) stays as it is.
    return m_mode == core::OpenNew
        || (m_config.order && m_mode == core::OpenSaved && orderEditable(m_doc.header));
}

// Columns are shown or hidden as lpz lists them for the layout: xsbz 0 hides a column and any
// other value shows it. Names the model does not know are skipped, and unlisted columns keep their
// state.
void DocumentFrame::applyLayout()
{
    const int layout = columnLayout();
    db::Rows q = m_conn.exec(
        QStringLiteral("SELECT zdlm, xsbz FROM lpz WHERE djlx = ? AND xtbz = 0 ORDER BY hh"),
        {layout});
    while (q.next()) {
        const int c = m_model->columnOf(q.value(0).toString().trimmed());
        if (c >= 0)
            m_grid->setColumnHidden(c, q.value(1).toInt() == 0);
    }
}

void DocumentFrame::startNew()
{
    DocumentService service(m_conn, settings());
    const int type = djlx();
    m_doc = m_config.order ? service.newOrder(type) : service.newDocument(type);
    m_doc.header.djlx = type;
    // The first account and the first warehouse are the defaults of a new document.
    core::DataModule dm(&m_conn);
    QString code;
    QString name;
    // Order windows take neither the account default nor the warehouse default. A call that finds
    // nothing leaves the field as the service set it.
    if (!m_config.order && dm.GetFirstCashAccount(code, name))
        m_doc.header.xjyhbm = code;
    if (!m_config.order && dm.GetFirstWarehouse(code, name))
        m_doc.header.ckbm = code;
    newHeaderDefaults(m_doc.header);
    m_savedId = 0;
    documentReplaced();
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    showHeader();
    // Kept to be put back without the database should the next save's aftermath fail.
    m_blank = BlankNew{m_doc, m_header->shownNames()};
    m_storedAs.clear();
    setWindowTitle(QStringLiteral("制单：") + core::shared().OperatorName);
    showStamps();
    m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
}

bool DocumentFrame::showSaved(qint64 id)
{
    DocumentService service(m_conn, settings());
    std::optional<Document> loaded = m_config.order ? service.loadOrder(id) : service.load(id);
    // A missing document leaves the window unchanged and only shows the message.
    if (!loaded) {
        core::ShowInfo(m_config.order ? OrderMissingMessage : DocumentMissingMessage);
        return false;
    }
    m_doc = std::move(*loaded);
    if (m_config.order) {
        // A zero price or discount of a saved order's line takes its defaults as a line
        // entered now would; that alone is no change of the order.
        const QString priceFormat = settings().priceFormat;
        for (DocumentLine &line : m_doc.lines) {
            // Example: a line with dj 0 and zk 0 whose goods are found by bm takes the default
            // price and zk 1, then is recalculated. If the goods are not found, dj stays 0 but zk
            // still becomes 1.
            if (line.isBlank() || (line.dj != 0 && line.zk != 0))
                continue;
            if (line.dj == 0 && core::LookupGoods(m_conn, line.spbm, QStringLiteral("bm")))
                applyPriceDefault(line);
            if (line.zk == 0)
                line.zk = 1;
            recalcLine(line, priceFormat);
        }
        // m_loaded is taken after the defaults, so orderChanged does not count them as a change.
        m_loaded = m_doc;
    }
    documentReplaced();
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    showHeader();
    setWindowTitle(QStringLiteral("制单：") + m_doc.header.zdr);
    applyLayout();
    revealSavedColumns();
    // An order's editability depends on its saved state, so a newly shown order applies the whole
    // mode again; other documents only refresh the reverse button.
    if (m_opened && m_config.order)
        applyMode();
    else if (m_opened)
        updateReverseButton();
    m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
    return true;
}

// Columns are only revealed, never hidden. Running after applyLayout, this shows discount or tax
// columns that the layout hides when the saved lines need them.
void DocumentFrame::revealSavedColumns()
{
    const ColumnFlags reveal = columnsToReveal(m_doc.lines);
    const QStringList discount{"zk", "zkdj", "zkje"};
    const QStringList tax{"sll", "sj", "hsdj", "hsje"};
    for (const auto &[shown, fields] : {std::pair{reveal.discountShown, discount},
                                        std::pair{reveal.taxShown, tax}}) {
        if (!shown)
            continue;
        for (const QString &f : fields) {
            const int c = m_model->columnOf(f);
            if (c >= 0)
                m_grid->setColumnHidden(c, false);
        }
    }
}

} // namespace documents::forms
