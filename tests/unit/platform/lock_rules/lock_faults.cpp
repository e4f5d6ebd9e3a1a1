// Lock faults the clang build refuses (check_lock_rules.py compiles this
// file): the line after each "fault:" comment must be reported with that
// text, and no other line may be. The counter is the smallest class with a
// lock and a field it guards.
#include "platform/platform.h"

class CCounter {
public:
    CCounter() : m_lock(platform::CreateLock()) {}
    ~CCounter() { platform::DestroyLock(m_lock); }

    // What the rules allow: the guard, the helper under it, a pair of calls.
    void Add() EXCLUDES(m_lock) {
        platform::LockGuard guard(m_lock);
        AddLocked();
    }
    int Read() EXCLUDES(m_lock) {
        platform::AcquireLock(m_lock);
        const int n = m_count;
        platform::ReleaseLock(m_lock);
        return n;
    }

    // What they refuse.
    int ReadUnlocked() {
        // fault: reading variable 'm_count' requires holding mutex 'm_lock'
        return m_count;
    }
    void WriteUnlocked() {
        // fault: writing variable 'm_count' requires holding mutex 'm_lock' exclusively
        m_count = 0;
    }
    void HelperUnlocked() {
        // fault: calling function 'AddLocked' requires holding mutex 'm_lock' exclusively
        AddLocked();
    }
    void AddWhileHeld() {
        platform::LockGuard guard(m_lock);
        // fault: cannot call function 'Add' while mutex 'm_lock' is held
        Add();
    }
    void WriteAfterTheGuard() {
        { platform::LockGuard guard(m_lock); }
        // fault: writing variable 'm_count' requires holding mutex 'm_lock' exclusively
        m_count = 1;
    }
    void LeftHeld() {
        platform::AcquireLock(m_lock);
        // fault: mutex 'm_lock' is still held at the end of function
    }
    void ReleasedUnheld() {
        // fault: releasing mutex 'm_lock' that was not held
        platform::ReleaseLock(m_lock);
    }

private:
    void AddLocked() REQUIRES(m_lock) { ++m_count; }

    platform::Lock m_lock;
    int m_count GUARDED_BY(m_lock) = 0;
};
