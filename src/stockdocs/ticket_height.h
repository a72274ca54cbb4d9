#pragma once

namespace stockdocs {

// Screen pixels to the centimetre in which a ticket's measures are taken.
constexpr double TicketPixelsPerCm = 38;

// The height, in tenths of a millimetre, of a roll-paper ticket fitted to its content: the
// top margin `t` (taken again as the bottom margin), the header band `h`, `n` rows of the
// data band `d` and the footer band `f`, all in screen pixels, rounded to a whole tenth,
// plus 3 mm to spare. 0, 60, 20, 3 rows, 80 give 556. Negative measures and counts count
// as 0.
int ticketPageHeight(double t, double h, double d, int n, double f);

} // namespace stockdocs
