#include "platform/heap_pages.h"

namespace sokuho {

// Nothing to do on Windows. Its large pages are not for a heap: a program gets them only through
// VirtualAlloc, and only with the "Lock pages in memory" right, which an operator's account does
// not have and the program should not ask for. The heap stays as the system gives it.
void preferLargeHeapPages(char*[]) {}

}  // namespace sokuho
