/*
 * Defines mid() inline as low() plus one.
 */
#pragma once

#include "low/low.h"

inline int mid() { return low() + 1; }
