// A shared busy flag raised for the life of a scope and lowered on every way
// out of it.
#pragma once

#include <atomic>

// The flag is read on other threads: a release store of 1 on entry and of 0
// on exit, so a reader's acquire load that sees it lowered also sees
// everything done inside the scope. Lowered, not put back: the flag says
// "busy now", not how many are busy.
class FlagRaised
{
public:
    explicit FlagRaised(std::atomic<int>& flag) : m_flag(flag) { m_flag.store(1, std::memory_order_release); }
    ~FlagRaised() { m_flag.store(0, std::memory_order_release); }
    FlagRaised(const FlagRaised&) = delete;
    FlagRaised& operator=(const FlagRaised&) = delete;

private:
    std::atomic<int>& m_flag;
};
