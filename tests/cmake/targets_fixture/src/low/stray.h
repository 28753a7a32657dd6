#pragma once
// Beside low.h, but in no target.
