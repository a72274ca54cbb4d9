/*
 * Chooses what a failed save tells: the document layer's own message, or, for a general failure,
 * the lost-connection text when the connection is found lost.
 */
#include "documents/forms/save_failure_text.h"

#include "db/connection.h"
#include "documents/document_service.h"

namespace documents::forms {

QString notSavedText(const QString &layerMessage, const db::Connection &conn)
{
    const bool general = layerMessage.isEmpty() || layerMessage == NotSavedMessage;
    if (!general)
        return layerMessage;
    return conn.isLost() ? NotSavedConnectionLostMessage : NotSavedMessage;
}

} // namespace documents::forms
