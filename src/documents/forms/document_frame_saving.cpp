// Saving a document window's document: the check, the save through the document layer,
// and leaving the window with a document entered.

#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/message_boxes.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "documents/document_service.h"
#include "documents/forms/document_formats.h"
#include "documents/forms/save_failure_text.h"
#include "documents/forms/line_grid_view.h"
#include "ui/typed_entry.h"

namespace documents::forms {

std::optional<Document> DocumentFrame::runCheck()
{
    // A date or amount typed that does not read is mended before anything is checked.
    if (!ui::confirmTypedEntries(this))
        return std::nullopt;
    readHeader();
    DocumentService service(m_conn, settings());
    Document draft = draftDocument();
    std::optional<CheckFailure> failure;
    try {
        const DocumentPolicy *own = savingPolicy();
        if (m_config.order)
            failure = service.checkOrder(draft);
        else
            failure = own ? service.check(draft, *own) : service.check(draft);
    } catch (const db::DbError &) {
        // Of a document an earlier save may have saved, that is still the word.
        core::ShowInfo(m_doc.unsettled ? UnsettledSaveMessage
                                       : notSavedText(NotSavedMessage, m_conn));
        return std::nullopt;
    }
    if (failure) {
        if (!failure->message.isEmpty())
            core::ShowInfo(failure->message);
        focusField(failure->field, failure->line);
        return std::nullopt;
    }
    return draft;
}

bool DocumentFrame::runSave(Document &draft)
{
    DocumentService service(m_conn, settings());
    const DocumentPolicy *own = savingPolicy();
    const SaveResult result = m_config.order ? service.saveOrder(draft, core::dm1().rights())
                              : own          ? service.save(draft, *own)
                                             : service.save(draft);
    savedOrRefused(result);
    if (result.earlier) {
        // The save cut off at its COMMIT is stored as it was then; what was changed since
        // stays on screen, unsaved, for the operator to carry on with.
        m_doc.unsettled.reset();
        core::ShowInfo(result.message);
        return false;
    }
    if (!result.saved()) {
        // Whatever went wrong, the operator is told that nothing was saved; the entries stay,
        // and with them what the next save must ask the server first.
        m_doc.unsettled = draft.unsettled;
        core::ShowInfo(notSavedText(result.message, m_conn));
        if (result.line >= 0)
            focusField(Field::Lines, result.line);
        return false;
    }
    m_savedId = result.id;
    m_doc = draft;
    if (m_config.order) {
        m_loaded = m_doc;
        // Lists of orders reload when they find this.
        core::shared().RefreshKey = QStringLiteral("hc");
    }
    documentReplaced();
    m_model->reload();
    return true;
}

bool DocumentFrame::checkAndSave()
{
    std::optional<Document> draft = runCheck();
    return draft && runSave(*draft);
}

bool DocumentFrame::save()
{
    if (m_mode != 1)
        return false;
    std::optional<Document> draft = runCheck();
    if (!draft || (m_config.saveQuestion && !core::ConfirmYesNo(SaveQuestion)))
        return false;
    if (!runSave(*draft))
        return false;
    startNew();
    focusPartner();
    return true;
}

void DocumentFrame::exitWindow()
{
    if (m_mode != 1) {
        if (leaveChangedOrder())
            reject();
        return;
    }
    readHeader();
    if (!hasEntries()) {
        reject();
        return;
    }
    if (!core::Confirm(m_config.exitQuestion)) {
        reject();
        return;
    }
    if (checkAndSave())
        accept();
}

bool DocumentFrame::hasEntries()
{
    bool allBlank = true;
    const Document draft = draftDocument();
    for (const DocumentLine &line : draft.lines)
        allBlank = allBlank && line.isBlank();
    const bool noHeader = m_doc.header.dwbm.isEmpty() && m_doc.header.ckbm.isEmpty();
    return !noHeader && !allBlank;
}

} // namespace documents::forms
