#pragma once
// Reads a worker's mailbox from a test's own thread: values are collected in
// the order posted, and a test waits (on a condition, not a clock) until a
// value of the kind it expects has come. A worker that never posts it fails
// the test after a minute instead of hanging the suite.
#include <chrono>
#include <variant>
#include <vector>

#include "platform/mailbox.h"

namespace arvento::test {

template <class Value> class MailboxReader {
public:
    explicit MailboxReader(platform::Mailbox<Value>& box)
        : wait_(box)
    {}

    // Collects values until one of kind T has come after the one the last
    // wait returned; a pointer to it in values(), or null when none came in time.
    template <class T> const T* waitFor()
    {
        const Value* value = waitForOneOf<T>();
        return value ? std::get_if<T>(value) : nullptr;
    }

    // The same for the first value of any of these kinds.
    template <class... T> const Value* waitForOneOf()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            for (; next_ < values_.size(); ++next_)
                if ((std::holds_alternative<T>(values_[next_]) || ...))
                    return &values_[next_++];
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return nullptr;
            for (Value& value : wait_.next(deadline - now))
                values_.push_back(std::move(value));
        }
    }

    // Everything collected so far, in order.
    std::vector<Value>& values() { return values_; }

    // Counts the collected values of kind T.
    template <class T> std::size_t count() const
    {
        std::size_t n = 0;
        for (const Value& value : values_)
            n += std::holds_alternative<T>(value) ? 1 : 0;
        return n;
    }

private:
    platform::MailboxWait<Value> wait_;
    std::vector<Value> values_;
    std::size_t next_ = 0;
};

} // namespace arvento::test
