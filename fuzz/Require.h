#pragma once

// REQUIRE(condition): what a fuzz target checks. A condition that does not
// hold is named, with its line, on standard error (which some targets take
// over for the code they run, hence the descriptor) before the target stops
// as a crash, so that libFuzzer keeps the input.

#include <cstdio>
#include <unistd.h>

[[noreturn]] inline void FailRequirement(const char* condition, const char* file, int line)
{
    ::dprintf(STDERR_FILENO, "%s:%d: REQUIRE(%s) does not hold\n", file, line, condition);
    __builtin_trap();
}

#define REQUIRE(condition) ((condition) ? void() : FailRequirement(#condition, __FILE__, __LINE__))
