// Runs a piece of clean-up when the scope ends, however it ends (a handler may throw): the
// server's counts of threads serving and connections per peer must come down on every path.
#pragma once

#include <utility>

namespace sockets_detail {

template <class Action>
class ScopeExit {
  public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    Action action_;
};

}  // namespace sockets_detail
