// What the document frame does differently for an order: it stays editable while open, is
// saved in place through the leaving question and is stopped in place of a red reversal.

#include "documents/forms/document_frame.h"
#include "documents/forms/save_failure_text.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "documents/document_service.h"
#include "documents/order_policies.h"

namespace documents::forms {

namespace {

// The parts of a line whose change counts as a change of the order; batch, production
// date and note alone do not.
QStringList orderLineKeys(const QVector<DocumentLine> &lines)
{
    QStringList keys;
    for (const DocumentLine &l : lines) {
        if (!l.isBlank())
            keys << QStringLiteral("%1|%2|%3|%4|%5").arg(l.spbm.trimmed().toLower())
                        .arg(l.sl, 0, 'g', 15).arg(l.dj, 0, 'g', 15).arg(l.zk, 0, 'g', 15)
                        .arg(l.sll, 0, 'g', 15);
    }
    return keys;
}

} // namespace

bool DocumentFrame::orderChanged()
{
    if (!m_config.order || m_mode == 1)
        return false;
    readHeader();
    const DocumentHeader &now = m_doc.header;
    const DocumentHeader &was = m_loaded.header;
    const QString jhrq = m_config.collectionDateColumn;
    return now.rq != was.rq || now.dateExtra(jhrq) != was.dateExtra(jhrq)
        || now.dwbm != was.dwbm || now.jsr != was.jsr || now.zy != was.zy
        || orderLineKeys(m_doc.lines) != orderLineKeys(m_loaded.lines);
}

// Before a saved order is left (closed, or for the one before or after): its changes are
// saved when the operator says so. False keeps the window on it: the save was refused.
bool DocumentFrame::leaveChangedOrder()
{
    if (!m_config.order || !entryOpen() || !orderChanged())
        return true;
    if (!core::Confirm(m_config.exitQuestion))
        return true;
    return checkAndSave();
}

void DocumentFrame::stopOrder()
{
    if (!m_config.order || m_mode != 2 || m_doc.header.id <= 0 || orderComplete(m_doc.header))
        return;
    if (!core::Confirm(StopOrderQuestion))
        return;
    const qint64 id = m_doc.header.id;
    if (entryOpen() && orderChanged()) {
        // The pending changes are saved with the stop, or neither is.
        m_doc.header.extra.insert(QStringLiteral("wcbz"), 1);
        if (!checkAndSave()) {
            m_doc.header.extra.insert(QStringLiteral("wcbz"), 0);
            return;
        }
    } else {
        const SaveResult r =
            DocumentService(m_conn, settings()).stopOrder(id, core::dm1().rights());
        if (!r.saved()) {
            core::ShowInfo(notSavedText(r.message, m_conn));
            return;
        }
        core::shared().RefreshKey = QStringLiteral("hc");
    }
    showSaved(id);
}

} // namespace documents::forms
