// Blocks on whole 2 MB pages: laid out on 2 MB boundaries, given back once and only by their own
// pointer, and asked for by one thread without the others noticing.
#include "qfUnits/qfHugePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

TEST(qfHugePages, WholeBlocksAreOnWholePagesAndGoBackOnce) {
    constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
    for (const std::size_t size : {std::size_t(1), std::size_t(1) << 20, kPage, kPage + 1, 3 * kPage - 7}) {
        SCOPED_TRACE(size);
        void* block = qfHugePages::takeWhole(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kPage, 0u);
        // All of it can be written, up to its last byte.
        std::memset(block, 0x5a, size);
        EXPECT_EQ(static_cast<unsigned char*>(block)[size - 1], 0x5a);
        // Another pointer, also one inside it, is not one of them.
        EXPECT_FALSE(qfHugePages::giveBackWhole(static_cast<char*>(block) + 16));
        EXPECT_TRUE(qfHugePages::giveBackWhole(block));
        EXPECT_FALSE(qfHugePages::giveBackWhole(block));
    }
    void* other = std::malloc(100);
    EXPECT_FALSE(qfHugePages::giveBackWhole(other));
    EXPECT_FALSE(qfHugePages::giveBackWhole(nullptr));
    std::free(other);
}

TEST(qfHugePages, WholePagesAreAskedForByOneThreadAtATime) {
    EXPECT_FALSE(qfHugePages::wholePagesWanted());
    {
        qfHugePages::WholePages outer;
        {
            qfHugePages::WholePages inner;
            EXPECT_TRUE(qfHugePages::wholePagesWanted());
        }
        EXPECT_TRUE(qfHugePages::wholePagesWanted());
        bool elsewhere = true;
        std::thread([&] { elsewhere = qfHugePages::wholePagesWanted(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(qfHugePages::wholePagesWanted());
}
