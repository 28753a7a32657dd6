/*
 * Adds mid() to low(), including both headers with quotes.
 */
#include "mid/mid.h"
#include "low/low.h"

int top() { return mid() + low(); }
