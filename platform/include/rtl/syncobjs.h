// Locks of the run-time library: the list guarded by its own lock.
#pragma once

#include <mutex>
#include <vector>

// A list of references guarded by its own lock. Every access goes through LockList, which
// takes the lock and gives the list, and UnlockList, which releases it; Locked does both
// as a scope guard so the lock is released on every way out. The lock is not recursive:
// code holding it must not lock the same list again.
template <class T>
class TThreadList {
 public:
  using List = std::vector<T*>;

  TThreadList() = default;
  TThreadList(const TThreadList&) = delete;
  TThreadList& operator=(const TThreadList&) = delete;

  List& LockList() {
    FLock.lock();
    return FList;
  }
  void UnlockList() noexcept { FLock.unlock(); }

  class Locked {
   public:
    explicit Locked(TThreadList& owner) : FOwner(owner), FList(owner.LockList()) {}
    ~Locked() { FOwner.UnlockList(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    List& operator*() const noexcept { return FList; }
    List* operator->() const noexcept { return &FList; }

   private:
    TThreadList& FOwner;
    List& FList;
  };

  void Add(T* item) {
    Locked l(*this);
    l->push_back(item);
  }
  int Count() {
    Locked l(*this);
    return static_cast<int>(l->size());
  }

 private:
  std::mutex FLock;
  List FList;
};
