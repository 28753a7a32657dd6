#include "common/engine_process.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qen::prepareEngineProcess(); // before the client library is loaded
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
