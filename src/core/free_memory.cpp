#include "core/free_memory.h"

#ifdef JXC_HAVE_TCMALLOC
#include <gperftools/malloc_extension_c.h>
#else
#include <malloc.h>
#endif

namespace core {

void releaseFreeMemory()
{
#ifdef JXC_HAVE_TCMALLOC
    // The allocator with caches per thread (linked into every program where it is
    // installed) returns its free pages only when asked.
    MallocExtension_ReleaseFreeMemory();
#else
    // The C library's returns the top of its heap by itself, but not the free pages below
    // live values.
    malloc_trim(0);
#endif
}

} // namespace core
