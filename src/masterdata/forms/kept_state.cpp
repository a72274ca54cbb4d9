// What the goods, partner and price windows keep between openings (their last query, filter
// and view) belongs to one account set: opening another set forgets it.
#include "core/account_session.h"
#include "masterdata/forms/goods_list_window.h"
#include "masterdata/forms/goods_picker.h"
#include "masterdata/forms/partner_list_window.h"
#include "masterdata/forms/price_windows.h"

namespace masterdata::forms {

namespace {

const bool forgetsOnSetChange = [] {
    core::AccountSession::addSetChangeHandler([] {
        Tspbm::forgetKeptView();
        Tspbmcx::forgetKeptFilter();
        Twldwbm::forgetKeptStatement();
        Twjgl::forgetKeptStatement();
    });
    return true;
}();

} // namespace

} // namespace masterdata::forms
