/*
 * Adds mid() to low(), including low.h with angle brackets.
 */
#include "mid/mid.h"
#include <low/low.h>

int angled() { return mid() + low(); }
