/*
 * Declares other() and includes no other header.
 */
#pragma once
int other();
