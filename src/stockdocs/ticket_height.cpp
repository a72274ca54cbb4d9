#include "stockdocs/ticket_height.h"

#include <algorithm>
#include <cmath>

namespace stockdocs {

int ticketPageHeight(double t, double h, double d, int n, double f)
{
    const auto measure = [](double v) { return std::isfinite(v) ? std::max(v, 0.0) : 0.0; };
    const double pixels = 2 * measure(t) + measure(h) + measure(d) * std::max(n, 0) + measure(f);
    // Half a tenth rounds up; a ticket beyond any roll keeps the largest height we can hold.
    const double tenths = std::floor(pixels / TicketPixelsPerCm * 100 + 0.5) + 30;
    return int(std::min(tenths, 1e9));
}

} // namespace stockdocs
