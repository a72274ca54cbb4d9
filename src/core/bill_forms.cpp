/*
 * Opens a document's entry window by document type. It looks up the type's info, checks the window
 * registry, fills OpenMode, OpenId and, when the type has one, Param1 in the shared state, then
 * runs the registry's opener.
 */
#include "core/bill_forms.h"

#include "core/document_types.h"
#include "core/shared_state.h"
#include "core/window_registry.h"

namespace core {

bool hasBillForm(int djlx)
{
    const DocumentTypeInfo *info = documentTypeInfo(djlx);
    return info && windows().isRegistered(info->entryForm);
}

bool OpenBillForm(int djlx, int mode, qint64 id)
{
    // The check comes before any write, so a false return leaves the shared state untouched.
    if (!hasBillForm(djlx))
        return false;
    const DocumentTypeInfo *info = documentTypeInfo(djlx);
    SharedState &s = shared();
    s.OpenMode = mode;
    s.OpenId = id;
    if (!info->param1.isEmpty())
        s.Param1 = info->param1;
    return windows().open(info->entryForm);
}

} // namespace core
