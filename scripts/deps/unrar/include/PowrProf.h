// UnRAR includes this header by its Windows SDK spelling; MinGW ships it in lower case.
#include <powrprof.h>
