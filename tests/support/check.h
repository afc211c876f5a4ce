#pragma once

// The checks of a test program that runs on every platform, with no test
// library: each case is a function in a table; a failed check prints its place
// and what it saw, and the case goes on; the program exits 1 if any failed.
//   int main(int argc, char** argv) { return RunCases(kCases, argc, argv); }
// With arguments, only the cases whose names contain one of them run.

#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>

struct TestCase {
    const char* name;
    void (*run)();
};

inline int& FailedChecks()
{
    static int failed = 0;
    return failed;
}

template <class T> auto Printable(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return static_cast<std::underlying_type_t<T>>(value);
    else
        return value;
}

template <class A, class B>
bool CheckEqual(const A& got, const B& want, const char* gotText, const char* wantText, const char* file, int line)
{
    if (got == want)
        return true;
    std::ostringstream said;
    said << Printable(got) << " where " << Printable(want) << " was expected";
    std::fprintf(stderr, "  %s:%d: %s == %s: %s\n", file, line, gotText, wantText, said.str().c_str());
    ++FailedChecks();
    return false;
}

inline bool CheckTrue(bool ok, const char* text, const std::string& context, const char* file, int line)
{
    if (ok)
        return true;
    std::fprintf(stderr, "  %s:%d: %s%s%s\n", file, line, text, context.empty() ? "" : ": ", context.c_str());
    ++FailedChecks();
    return false;
}

#define CHECK(cond) CheckTrue(static_cast<bool>(cond), #cond, {}, __FILE__, __LINE__)
#define CHECK_SAYS(cond, context) CheckTrue(static_cast<bool>(cond), #cond, context, __FILE__, __LINE__)
#define CHECK_EQ(got, want) CheckEqual((got), (want), #got, #want, __FILE__, __LINE__)

inline int RunCases(std::span<const TestCase> cases, int argc, char** argv)
{
    int failedCases = 0;
    for (const TestCase& c : cases) {
        bool chosen = argc < 2;
        for (int i = 1; i < argc; ++i)
            chosen = chosen || std::strstr(c.name, argv[i]);
        if (!chosen)
            continue;
        const int before = FailedChecks();
        try {
            c.run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "  threw: %s\n", e.what());
            ++FailedChecks();
        }
        const bool passed = FailedChecks() == before;
        std::printf("%s: %s\n", passed ? "PASS" : "FAIL", c.name);
        std::fflush(stdout);
        failedCases += passed ? 0 : 1;
    }
    std::printf("%d failed\n", failedCases);
    return failedCases ? 1 : 0;
}
