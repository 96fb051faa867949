#include "qfUnits/qfFormFunctions.h"

#include <gtest/gtest.h>

TEST(IsVersionLower, Table) {
    struct Case {
        const char* a;
        const char* b;
        bool lower;
    };
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.10", true}, // numbers, not texts
        {"1.2.3.10", "1.2.3.4", false},
        {"1.2.3.4", "1.2.3.4", false}, // equal
        {"2.0.0.0", "10.0.0.0", true},
        {"1.9.9.9", "2.0.0.0", true}, // the first difference decides
        {"2.0.0.0", "1.9.9.9", false},
        {"1.2", "1.0.0.2", false}, // two parts read as first and fourth
        {"1.0.0.2", "1.2", false},
        {"1.2", "1.0.0.3", true},
        {"1.2", "1.1", false},      // 1.0.0.2 against 1.0.0.1
        {"1.2.3", "1.2.0.4", true}, // 1.2.0.3: the third part stays with the last
        {"", "0.0.0.1", true},      // missing parts are 0
        {"", "0.0.0.0", false},
        {"a.b.c.d", "0.0.0.1", true},           // parts that are not integers are 0
        {"1.2.3.4.5", "1.2.3.1", true},         // the rest "4.5" is no integer
        {"99999999999.0.0.0", "1.0.0.0", true}, // beyond 32 bits: no integer
        {"1.2.3.4", "1.2.3.4 beta", false},     // "4 beta" is no integer: 1.2.3.4 against 1.2.3.0
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVersionLower(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.lower)
            << c.a << " < " << c.b;
}
