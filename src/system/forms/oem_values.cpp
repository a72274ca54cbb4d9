/*
 * Keeps one process-wide OemValues, which setOemValues replaces and oemValues returns by
 * reference.
 */
#include "system/forms/oem_values.h"

namespace core::forms {

namespace {

OemValues &stored()
{
    static OemValues values;
    return values;
}

} // namespace

void setOemValues(const OemValues &values)
{
    stored() = values;
}

const OemValues &oemValues()
{
    return stored();
}

} // namespace core::forms
