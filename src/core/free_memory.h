#pragma once

namespace core {

// Gives the memory the allocator holds free back to the system. A large job (a till's file
// of years imported or exported, a set backed up or restored) makes and frees millions of
// small values: the allocator keeps their pages for the next ones, and the workstation would
// keep that job's peak all day.
void releaseFreeMemory();

// Releases free memory when it goes, however the job it guards ends.
class ReleaseFreeMemoryAfter
{
public:
    ReleaseFreeMemoryAfter() = default;
    ~ReleaseFreeMemoryAfter() { releaseFreeMemory(); }
    ReleaseFreeMemoryAfter(const ReleaseFreeMemoryAfter &) = delete;
    ReleaseFreeMemoryAfter &operator=(const ReleaseFreeMemoryAfter &) = delete;
};

} // namespace core
