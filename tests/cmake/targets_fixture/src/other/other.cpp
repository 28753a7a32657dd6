/*
 * Defines other(), which returns 2 and calls nothing.
 */
#include "other/other.h"
int other() { return 2; }
