// The lock rules, written where the compiler can check them: clang's
// thread-safety analysis (-Wthread-safety, on in every clang build of src/
// and tools/) refuses a guarded field touched without its lock, a function
// called without the lock it needs or with one it must not hold, and a lock
// left held. Other compilers see nothing.
//
//     platform::Lock m_lock;
//     int m_count GUARDED_BY(m_lock) = 0;
//     void AddLocked() REQUIRES(m_lock);
//     void Add() EXCLUDES(m_lock);
#pragma once

#if defined(__clang__)
#define INKSLAB_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define INKSLAB_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks; a scoped one holds a lock for its lifetime.
#define CAPABILITY(name) INKSLAB_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY INKSLAB_THREAD_ATTRIBUTE(scoped_lockable)

// The field is read and written only with the lock held; PT_: what the
// pointer points to.
#define GUARDED_BY(lock) INKSLAB_THREAD_ATTRIBUTE(guarded_by(lock))
#define PT_GUARDED_BY(lock) INKSLAB_THREAD_ATTRIBUTE(pt_guarded_by(lock))

// The caller holds the locks / must not hold them (the function takes them).
#define REQUIRES(...) INKSLAB_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) INKSLAB_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

// The function takes / gives back the locks (none named: the object's own).
#define ACQUIRE(...) INKSLAB_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) INKSLAB_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

// The function returns this lock (an accessor callers lock through).
#define RETURN_CAPABILITY(lock) INKSLAB_THREAD_ATTRIBUTE(lock_returned(lock))

// From the call on, the lock counts as held: for a lock the analysis cannot
// follow to where it was taken (one object's lock that guards another's
// fields). The function checks what it can.
#define ASSERT_CAPABILITY(lock) INKSLAB_THREAD_ATTRIBUTE(assert_capability(lock))

// The function is not analysed: the lock's own implementation.
#define NO_THREAD_SAFETY_ANALYSIS INKSLAB_THREAD_ATTRIBUTE(no_thread_safety_analysis)
