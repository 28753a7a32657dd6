/*
 * Declares low(), which mid(), angled(), top() and user() call.
 */
#pragma once
int low();
