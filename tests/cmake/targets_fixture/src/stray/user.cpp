/*
 * Returns low() unchanged; stray.h adds no declaration.
 */
#include "low/low.h"
#include "low/stray.h"

int user() { return low(); }
