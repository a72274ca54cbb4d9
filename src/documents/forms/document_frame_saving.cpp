// Saving a document window's document: the check, the save through the document layer,
// and leaving the window with a document entered.

#include "documents/forms/document_frame.h"

#include "core/data_module.h"
#include "core/document_types.h"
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
    // The stored document shown again after a cut save is saved a second time only on the
    // operator's own yes, asked whichever way the save comes (保存, leaving, a print).
    if (!m_storedAs.isEmpty()) {
        if (!core::ConfirmDefaultNo(SecondDocumentQuestion.arg(m_storedAs)))
            return false;
        m_storedAs.clear();
    }
    DocumentService service(m_conn, settings());
    const DocumentPolicy *own = savingPolicy();
    const SaveResult result = m_config.order ? service.saveOrder(draft, core::dm1().rights())
                              : own          ? service.save(draft, *own)
                                             : service.save(draft);
    savedOrRefused(result);
    if (result.earlier) {
        showStoredAgain(draft, result);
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
    return afterSave(NewDocumentStep, [this] {
        if (m_config.order) {
            m_loaded = m_doc;
            // Lists of orders reload when they find this.
            core::shared().RefreshKey = QStringLiteral("hc");
        }
        documentReplaced();
        m_model->reload();
    });
}

void DocumentFrame::showStoredAgain(const Document &stored, const SaveResult &result)
{
    // The save cut off at its COMMIT is stored as it was then: the window shows that
    // document again, as it was posted, as the till puts back the basket it posted; what
    // was changed since is not saved, and saving this is another document.
    m_doc = stored;
    m_doc.unsettled.reset();
    m_savedId = 0;
    m_storedAs = result.djbh;
    const bool shown = afterSave(QStringLiteral("显示已经保存的单据"), [this] {
        documentReplaced();
        m_model->reload();
        m_model->padBlankLines(m_config.blankLines);
        showHeader();
        m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
    });
    if (shown)
        core::ShowInfo(result.message);
}

bool DocumentFrame::afterSave(const QString &step, const std::function<void()> &work)
{
    const QString djbh = m_doc.header.djbh;
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        // A saved order stays open for changes, saved in place: only a new document is left.
        if (m_mode == core::OpenNew)
            leaveSavedDocument();
        core::ShowInfo(SavedButNotAfterMessage.arg(djbh, step, QString::fromUtf8(e.what())));
    }
    return false;
}

void DocumentFrame::leaveSavedDocument()
{
    m_storedAs.clear();
    try {
        startNew();
        focusPartner();
        return;
    } catch (const std::exception &) {
        // The database cannot make a new document now: the last empty one comes back.
    }
    Document blank;
    blank.header.djlx = djlx();
    QHash<int, QString> names;
    if (m_blank) {
        blank = m_blank->doc;
        names = m_blank->names;
    }
    // Its number was the one just saved: the next save numbers the document anew.
    blank.header.djbh.clear();
    m_doc = blank;
    m_savedId = 0;
    try {
        documentReplaced();
    } catch (const std::exception &) {
        // A blank document has nothing to look up; a window that still tried is left as is.
    }
    m_model->reload();
    m_model->padBlankLines(m_config.blankLines);
    m_header->showKnown(m_doc.header, names);
    m_grid->setCurrentIndex(m_model->index(0, m_grid->firstColumn()));
    focusPartner();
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
    return afterSave(NewDocumentStep, [this] {
        startNew();
        focusPartner();
    });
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
    const bool storedShown = !m_storedAs.isEmpty();
    if (checkAndSave()) {
        accept();
        return;
    }
    // The stored document shown again and no second one wanted: it is saved already.
    if (storedShown && !m_storedAs.isEmpty())
        reject();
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
