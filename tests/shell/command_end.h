#pragma once

#include "shell/derire_form.h"

#include <QTest>

#include <gtest/gtest.h>

// A command runs on after the click that started it: waits until the window
// is back in reach (at once when the click started nothing).
inline ::testing::AssertionResult commandEnds(const qen::TDERIREForm& window, int timeoutMs = 300000)
{
    if (QTest::qWaitFor([&] { return !window.busy(); }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the command did not end within " << timeoutMs << " ms";
}
