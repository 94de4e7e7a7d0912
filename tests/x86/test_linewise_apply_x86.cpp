// SPDX-License-Identifier: BSD-3-Clause
// The 32-bit x86 linewise_apply: the shipped .mexglx is a 32-bit x86 ELF object, and
// loaded into this 32-bit program it passes every case of the 64-bit module,
// including the checksum of result bits that the 64-bit build produces.
#define LINEWISE_MODULE LINEWISE_X86_PATH
#include "elementwise/linewise_apply_tests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

TEST(LinewiseApplyX86, IsA32BitX86SharedObject) {
    static_assert(sizeof(void*) == 4, "the 32-bit test must be built -m32");
    std::ifstream f(LINEWISE_X86_PATH, std::ios::binary);
    ASSERT_TRUE(f.good()) << LINEWISE_X86_PATH;
    unsigned char h[20] = {};
    f.read(reinterpret_cast<char*>(h), sizeof h);
    ASSERT_EQ(f.gcount(), 20);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "\x7f" "ELF");
    EXPECT_EQ(h[4], 1);                          // ELFCLASS32
    EXPECT_EQ(h[5], 1);                          // little endian
    EXPECT_EQ(h[16] | (h[17] << 8), 3);          // ET_DYN
    EXPECT_EQ(h[18] | (h[19] << 8), 3);          // EM_386
}
