#pragma once

#include <stdexcept>
#include <string>

// The program's errors: each carries a message for the user and names its
// class, which the start-up failure report shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* ClassName() const { return "Exception"; }
    std::string Message() const { return what(); }
};

// A silent abort: the event dispatch drops it without a word.
class EAbort : public Exception {
public:
    EAbort() : Exception({}) {}
    const char* ClassName() const override { return "EAbort"; }
};
