// Force-included into GoogleTest and the system tests when built with MinGW's win32
// thread model, which has no std::mutex: GoogleTest's Notification (used only by its own
// threading tests) is replaced by a stub that cannot be constructed.
#pragma once
#define GTEST_HAS_NOTIFICATION_ 1
#ifdef __cplusplus
namespace testing {
namespace internal {
class Notification {
 public:
  Notification() = delete;
  void Notify() {}
  void WaitForNotification() {}
};
}  // namespace internal
}  // namespace testing
#endif
